/*
 * Copies a block of memory to and from one of two stores: expanded memory through INT 67h, or a
 * pair of DOS files through INT 21h. EmsCanTake probes the driver without allocating; UseEms or
 * UseFiles then selects the store and has to come before Save or Load. Those two dispatch on ems_,
 * so the caller handles both stores alike. With expanded memory, SaveMap belongs before the first
 * transfer and RestoreMap after the last, because a transfer remaps the page frame.
 */
#include "viewer/rirev_swap.h"

#include <algorithm>

#include "resident/dos_calls.h"

namespace viewer {

namespace {

constexpr uint8_t kIret = 0xCF;
constexpr uint16_t kCharDevice = 0x0080, kRemote = 0x8000;
constexpr int kFramePages = 4;
// Bytes per DOS read or write: a whole number of paragraphs below 64 KiB.
constexpr uint32_t kFileChunk = 0x8000;

pc::Regs Dos(pc::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, pc::FarPtr at = {}) {
  pc::Regs q = resident::Scratch(m);
  q.ax = ax;
  q.bx = bx;
  q.cx = cx;
  q.ds = at.segment;
  q.dx = at.offset;
  m.Int(0x21, q);
  return q;
}

pc::Regs Ems(pc::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  pc::Regs q = resident::Scratch(m);
  q.ax = ax;
  q.bx = bx;
  q.dx = dx;
  m.Int(0x67, q);
  return q;
}

// A disk file could carry the same name, so a successful open is not enough: IOCTL 4400h must show
// the device bit and 4407h must answer FFh for ready. Once the open succeeds, each path reaches
// the close, so the probe keeps no handle.
bool EmmDeviceReady(pc::Machine& m, pc::FarPtr name_buffer) {
  m.mem().WriteAsciiz(name_buffer, "EMMXXXX0");
  const pc::Regs open = Dos(m, 0x3D02, 0, 0, name_buffer);
  if (open.cf()) return false;
  const uint16_t handle = open.ax;
  const pc::Regs info = Dos(m, 0x4400, handle);
  bool ready = !info.cf() && (info.dx & kCharDevice) != 0;
  if (ready) {
    const pc::Regs status = Dos(m, 0x4407, handle);
    ready = !status.cf() && status.al() == 0xFF;
  }
  // Version 3.10 compares as 0x030A, major in the high byte and minor in the low. Older versions
  // lack function 440Ah, so the remote test is left out there.
  if (ready && resident::GetDosVersion(m).Word() >= 0x030A) {
    const pc::Regs remote = Dos(m, 0x440A, handle);
    ready = !remote.cf() && (remote.dx & kRemote) == 0;
  }
  Dos(m, 0x3E00, handle);
  return ready;
}

}  // namespace

bool EmsCanTake(pc::Machine& m, pc::FarPtr name_buffer, uint16_t pages) {
  // The vector is examined before the first INT 67h, since a call through a null vector would run
  // whatever lies at address 0.
  const pc::FarPtr driver = resident::GetVector(m, 0x67);
  if (driver.IsNull() || m.mem().Read8(driver) == kIret) return false;
  if (!EmmDeviceReady(m, name_buffer)) return false;
  if (Ems(m, 0x4100).ah() != 0) return false;
  const pc::Regs free = Ems(m, 0x4200);
  return free.ah() == 0 && free.bx >= pages;
}

bool SwapSpace::UseEms() {
  const pc::Regs frame = Ems(m_, 0x4100);
  if (frame.ah() != 0) return false;
  // One handle holds both parts in equal halves. A region of 0x12000 bytes needs 5 pages, so 10
  // are requested: logical pages 0-4 for the image, 5-9 for the foreground.
  const pc::Regs alloc = Ems(m_, 0x4300, uint16_t(2 * EmsPagesFor(region_.Bytes())));
  if (alloc.ah() != 0) return false;
  frame_ = frame.bx;
  handle_ = alloc.dx;
  ems_ = true;
  return true;
}

void SwapSpace::UseFiles(pc::FarPtr names, const std::string& image, const std::string& foreground) {
  // Set first, because NameOf computes both addresses from it. Cutting at 64 characters leaves
  // room for the zero, so the image name cannot run into the foreground name 65 bytes on.
  names_ = names;
  m_.mem().WriteAsciiz(NameOf(Part::Image), image.substr(0, kNameBytes - 1));
  m_.mem().WriteAsciiz(NameOf(Part::Foreground), foreground.substr(0, kNameBytes - 1));
  ems_ = false;
}

bool SwapSpace::Save(Part part) { return ems_ ? EmsTransfer(part, true) : FileSave(NameOf(part)); }
bool SwapSpace::Load(Part part) { return ems_ ? EmsTransfer(part, false) : FileLoad(NameOf(part)); }

bool SwapSpace::SaveMap() { return !ems_ || Ems(m_, 0x4700, 0, handle_).ah() == 0; }
bool SwapSpace::RestoreMap() { return !ems_ || Ems(m_, 0x4800, 0, handle_).ah() == 0; }

void SwapSpace::Release() {
  if (ems_) {
    Ems(m_, 0x4500, 0, handle_);
    ems_ = false;
    return;
  }
  // Null when no files were named or they were already deleted, so a repeated call stops here.
  // Delete errors are ignored, as a file may not have been created yet.
  if (names_.IsNull()) return;
  for (Part part : {Part::Image, Part::Foreground}) Dos(m_, 0x4100, 0, 0, NameOf(part));
  names_ = {};
}

// The part's pages, four at a time in the page frame: the region copied in
// (to the store) or out of it.
bool SwapSpace::EmsTransfer(Part part, bool to_store) {
  pc::Memory& mem = m_.mem();
  const uint16_t pages = EmsPagesFor(region_.Bytes());
  const uint16_t first = uint16_t(int(part) * pages);
  uint32_t done = 0;
  for (uint16_t page = 0; page < pages; page = uint16_t(page + kFramePages)) {
    const unsigned group = std::min<unsigned>(kFramePages, unsigned(pages - page));  // page < pages
    for (unsigned p = 0; p < group; ++p)
      if (Ems(m_, uint16_t(0x4400 | p), uint16_t(first + page + p), handle_).ah() != 0) return false;
    for (unsigned p = 0; p < group && done < region_.Bytes(); ++p) {
      // The last page may be partly used. With 0x12000 bytes the second group maps one page, done
      // is 0x10000, and the remaining 0x2000 bytes are copied at region segment + 0x1000.
      const uint32_t n = std::min(kEmsPageBytes, region_.Bytes() - done);
      const pc::FarPtr at{uint16_t(region_.segment + done / 16), 0};
      const pc::FarPtr frame{uint16_t(frame_ + p * (kEmsPageBytes / 16)), 0};
      if (to_store) mem.WriteBytes(frame, mem.ReadBytes(at, n));
      else mem.WriteBytes(at, mem.ReadBytes(frame, n));
      done += n;
    }
  }
  return true;
}

bool SwapSpace::FileSave(pc::FarPtr name) {
  const pc::Regs create = Dos(m_, 0x3C00, 0, 0, name);
  if (create.cf()) return false;
  const uint16_t handle = create.ax;
  bool ok = true;
  for (uint32_t done = 0; ok && done < region_.Bytes(); done += kFileChunk) {
    const uint16_t n = uint16_t(std::min(kFileChunk, region_.Bytes() - done));
    const pc::Regs w = Dos(m_, 0x4000, handle, n, pc::FarPtr{uint16_t(region_.segment + done / 16), 0});
    // DOS reports a full disk as a short count with carry clear, so the count must be compared as
    // well.
    ok = !w.cf() && w.ax == n;
  }
  // The close counts towards the result because DOS may write buffered data and the directory
  // entry only now.
  const pc::Regs close = Dos(m_, 0x3E00, handle);
  return ok && !close.cf();
}

bool SwapSpace::FileLoad(pc::FarPtr name) {
  const pc::Regs open = Dos(m_, 0x3D00, 0, 0, name);
  if (open.cf()) return false;
  const uint16_t handle = open.ax;
  bool ok = true;
  for (uint32_t done = 0; ok && done < region_.Bytes(); done += kFileChunk) {
    const uint16_t n = uint16_t(std::min(kFileChunk, region_.Bytes() - done));
    const pc::Regs r = Dos(m_, 0x3F00, handle, n, pc::FarPtr{uint16_t(region_.segment + done / 16), 0});
    // A file shorter than the region fails here, but the chunks read before that have already
    // replaced memory.
    ok = !r.cf() && r.ax == n;
  }
  Dos(m_, 0x3E00, handle);
  return ok;
}

}  // namespace viewer
