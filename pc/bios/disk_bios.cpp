#include "pc/bios/disk_bios.h"

#include "pc/abi/bda.h"
#include "pc/bios/rom_map.h"

namespace pc {

DiskBios::DiskBios(Machine& m)
    : m_(m), arena_(m, FarPtr{rom::kSegment, rom::kDiskArea}, 256, "BIOS") {}

void DiskBios::Boot(Pc& pc) {
  disk_ms_ = pc.config().disk_call_ms;
  print_ms_ = pc.config().print_screen_ms;
  m_.SetVector(0x13, arena_.Add("INT 13h disk", [this](Regs& r) { return DiskCall(r); }));
  m_.SetVector(0x05, arena_.Add("INT 05h print screen", [this](Regs& r) { return PrintScreen(r); }));
  m_.mem().Write8(kPrintScreenStatus, 0);
}

// The time a service takes, with interrupts enabled as the BIOS has them;
// the call is work for the machine (see Machine::NoteWork).
void DiskBios::Busy(double ms) {
  m_.Sti();
  m_.NoteWork();
  if (ms > 0) m_.SleepMs(ms);
}

// INT 13h: every drive answers reset, status, read, write, verify and format
// at once with success; get-parameters describes one 1.44 MB diskette drive
// or one fixed disk.
Exit DiskBios::DiskCall(Regs& r) {
  Busy(disk_ms_);
  const bool fixed = (r.dl() & 0x80) != 0;
  const FarPtr status = bda::At(fixed ? disk::kFixedStatus : disk::kDisketteStatus);
  uint8_t result = disk::kOk;
  switch (r.ah()) {
    case 0x00:  // reset
    case 0x02:  // read sectors (AL sectors transferred)
    case 0x03:  // write sectors
    case 0x04:  // verify sectors
    case 0x05:  // format track
      break;
    case 0x01:  // status of the last operation
      result = m_.mem().Read8(status);
      break;
    case 0x08:  // drive parameters
      if (fixed) {
        r.cx = 0xFFFF;  // 1024 cylinders, 63 sectors
        r.dx = 0x0F01;  // 16 heads, one fixed disk
      } else {
        r.bx = 0x0004;  // 1.44 MB drive
        r.cx = 0x4F12;  // 80 cylinders, 18 sectors
        r.dx = 0x0101;  // 2 heads, one diskette drive
      }
      r.set_al(0);
      break;
    default:
      result = disk::kBadCommand;
      break;
  }
  if (r.ah() != 0x01) m_.mem().Write8(status, result);
  r.set_ah(result);
  r.set_cf(result != disk::kOk);
  return Exit::Retf2();
}

// INT 05h: print screen. There is no printer; the call takes its time and
// reports success in the status byte. A call while one runs returns at once.
void PrintScreenService(Machine& m, double ms) {
  Memory& mem = m.mem();
  if (mem.Read8(kPrintScreenStatus) == 1) return;
  mem.Write8(kPrintScreenStatus, 1);
  m.Sti();
  if (ms > 0) m.SleepMs(ms);
  mem.Write8(kPrintScreenStatus, 0);
}

Exit DiskBios::PrintScreen(Regs&) {
  PrintScreenService(m_, print_ms_);
  return Exit::Iret();
}

}  // namespace pc
