// INT 21h calls about handles and names beyond opening and closing: the
// handle count (67h), commit (68h, 6Ah), record locks (5Ch) and the true
// name of a path (60h).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

// 67h: room for BX handles. Over the PSP's own 20 the job file table moves
// to a block of the process's (freed with it); the handles open stay.
void HandleCount(Dos& d, Regs& r) {
  Memory& m = d.mem();
  const uint16_t psp = d.current_psp();
  const uint16_t count = m.Read16(FarPtr{psp, offsetof(abi::Psp, handle_count)});
  const FarPtr table = m.ReadFar(FarPtr{psp, offsetof(abi::Psp, jft_ptr)});
  const FarPtr own{psp, offsetof(abi::Psp, jft)};
  const uint16_t wanted = std::max<uint16_t>(r.bx, 20);
  for (uint16_t h = wanted; h < count; ++h)
    if (m.Read8(table.Plus(h)) != kJftFree) return d.Fail(r, DosError::TooManyOpenFiles);
  FarPtr next = own;
  if (wanted > 20) {
    uint16_t segment = 0, largest = 0;
    if (d.arena().Allocate(uint16_t((wanted + 15) / 16), psp, segment, largest) != DosError::None)
      return d.Fail(r, DosError::NotEnoughMemory);
    next = FarPtr{segment, 0};
  }
  for (uint16_t h = 0; h < wanted; ++h) m.Write8(next.Plus(h), h < count ? m.Read8(table.Plus(h)) : kJftFree);
  m.WriteFar(FarPtr{psp, offsetof(abi::Psp, jft_ptr)}, next);
  m.Write16(FarPtr{psp, offsetof(abi::Psp, handle_count)}, wanted);
  // A table an earlier call moved goes with its block.
  if (!(table == own) && table.offset == 0 && table.segment != psp && d.arena().OwnerAt(table.Linear()) == psp)
    d.FreeBlock(table.segment);
  d.Succeed(r);
}

// 68h and 6Ah: commit handle BX's file to the disk, its directory entry
// (the size a listing shows) included.
void Commit(Dos& d, Regs& r) {
  const std::optional<int> sft = d.SftOf(r.bx);
  if (!sft) return d.Fail(r, DosError::InvalidHandle);
  OpenFile* f = d.File(*sft);
  if (f->fd >= 0 && ::fsync(f->fd) != 0) return d.Fail(r, DosError::AccessDenied);
  if (struct stat st {}; f->fd >= 0 && ::fstat(f->fd, &st) == 0)
    f->entry_size = uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
  d.Succeed(r);
}

// 5Ch: lock or unlock a region. Without file sharing, as on a DOS that has
// none loaded, the call is refused as unknown (programs then go on alone).
void Lock(Dos& d, Regs& r) {
  if (!d.SftOf(r.bx)) return d.Fail(r, DosError::InvalidHandle);
  d.Fail(r, DosError::InvalidFunction);
}

// 60h: the full name of the path DS:SI into the 128 bytes at ES:DI, drive
// and directories filled in ("C:/CON" for a device).
void TrueName(Dos& d, Regs& r) {
  const std::string path = d.mem().ReadAsciiz(FarPtr{r.ds, r.si}, kMaxPathLength + 1);
  ResolvedPath p;
  if (DosError e = d.drives().Resolve(path, d.default_drive, true, p); e != DosError::None)
    return d.Fail(r, e == DosError::FileNotFound ? DosError::PathNotFound : e);
  std::string full = p.DosPath();
  if (p.device != Device::None) full = std::string(1, char('A' + d.default_drive)) + ":/" + p.parts.back();
  d.mem().WriteAsciiz(FarPtr{r.es, r.di}, full.substr(0, 127));
  d.Succeed(r);
}

}  // namespace

void AddHandleServices(ServiceTable& t) {
  t[0x5C] = Lock;
  t[0x60] = TrueName;
  t[0x67] = HandleCount;
  t[0x68] = Commit;
  t[0x6A] = Commit;
}

}  // namespace pc::dos
