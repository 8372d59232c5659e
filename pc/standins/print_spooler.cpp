/*
 * Accepts print requests on INT 2Fh and copies the files to a host folder. Multiplex passes other
 * multiplex numbers on to the vector saved in Boot and gives packets to Submit, whose result, 0 or
 * a DOS error, it turns into the carry flag and AX. queue_ holds the DOS paths of accepted files,
 * and each submission schedules a later removal from its front.
 */
#include "pc/standins/print_spooler.h"

#include <fstream>

#include "pc/dos/beneath.h"
#include "pc/dos/dos.h"
#include "pc/standins/standins.h"

namespace pc::standins {

namespace fs = std::filesystem;

namespace {
constexpr uint16_t kErrFileNotFound = 0x02, kErrPathNotFound = 0x03, kErrAccessDenied = 0x05,
                   kErrQueueFull = 0x08, kErrNameTooLong = 0x0C, kErrInvalidDrive = 0x0F,
                   kErrInvalidFunction = 0x01;
constexpr size_t kMaxName = 64;
// The largest file the spooler copies (a print job, not a disk image).
constexpr size_t kMaxSpoolBytes = 64u << 20;
}  // namespace

void PrintSpooler::Boot(Pc& pc) {
  pc_ = &pc;
  const uint16_t seg = AllocateDriverBlock(pc, 4, "PRINT");
  if (!seg) return;
  routines_ = std::make_unique<RoutineArena>(pc.machine(), FarPtr{seg, 0}, 64, "PRINT");
  previous_ = pc.machine().Vector(0x2F);
  pc.machine().SetVector(0x2F, routines_->Add("INT 2Fh print spooler", [this](Regs& r) {
    return Multiplex(r);
  }));
}

Exit PrintSpooler::Multiplex(Regs& r) {
  if (r.ah() != 0x01) return Exit::JumpTo(previous_);
  switch (r.al()) {
    case 0x00: r.set_al(0xFF); return Exit::Iret();
    case 0x01: {
      const uint16_t err = Submit(FarPtr{r.ds, r.dx});
      r.set_cf(err != 0);
      if (err) r.ax = err;
      // RETF 2 discards the flags that the INT pushed, so the caller sees the carry set here; IRET
      // would bring back the old one.
      return Exit::Retf2();
    }
    case 0x03:  // cancel all files
      queue_.clear();
      r.set_cf(false);
      return Exit::Retf2();
    default:
      r.ax = kErrInvalidFunction;
      r.set_cf(true);
      return Exit::Retf2();
  }
}

uint16_t PrintSpooler::Submit(FarPtr packet) {
  Memory& mem = pc_->mem();
  if (mem.Read8(packet) != 0) return kErrInvalidFunction;  // only level 0 packets
  // Reads one character past the limit, so that a longer name can be told from one of exactly 64.
  const std::string name = mem.ReadAsciiz(mem.ReadFar(packet.Plus(1)), kMaxName + 1);
  if (name.size() > kMaxName) return kErrNameTooLong;
  dos::Dos* d = pc_->Find<dos::Dos>();
  dos::ResolvedPath p;
  switch (d->drives().Resolve(name, d->default_drive, false, p)) {
    case dos::DosError::None: break;
    case dos::DosError::InvalidDrive: return kErrInvalidDrive;
    case dos::DosError::PathNotFound: return kErrPathNotFound;
    case dos::DosError::AccessDenied: return kErrAccessDenied;
    default: return kErrFileNotFound;
  }
  if (p.device != dos::Device::None || !p.exists) return kErrFileNotFound;
  if (p.is_dir) return kErrAccessDenied;
  // Tested before the copy, so a job refused here leaves no file in the folder.
  if (queue_.size() >= kQueueSize) return kErrQueueFull;
  const fs::path& dir = pc_->config().spool_dir;
  if (!dir.empty()) {
    // Read from the drive as DOS reads (no link followed), copied to the host folder.
    std::vector<uint8_t> bytes;
    if (!dos::ReadFileBeneath(d->drives().Root(p.drive), p.host, kMaxSpoolBytes, bytes) ||
        bytes.size() > kMaxSpoolBytes)
      return kErrAccessDenied;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Only the last path part names the copy, so a later job with the same file name replaces it.
    // A folder that could not be made or a failed open shows up at the flush.
    std::ofstream out(dir / p.parts.back(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) return kErrAccessDenied;
  }
  queue_.push_back(p.DosPath());
  Machine& m = pc_->machine();
  m.scheduler().At(m.Now() + MsToCycles(kPrintMs), [this] {
    // A cancel may have emptied the queue before this event runs.
    if (!queue_.empty()) queue_.pop_front();
  });
  return 0;
}

}  // namespace pc::standins
