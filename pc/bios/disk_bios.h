// INT 13h (disk services) and INT 05h (print screen). The PC has no disk or
// printer hardware: DOS reaches its drives through the host. These handlers
// exist because resident programs hook them and test whether they are busy,
// so each call takes the configured time (disk_call_ms, print_screen_ms)
// with interrupts enabled, and timer ticks arrive while it runs.
#pragma once

#include <cstdint>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"

namespace pc {

namespace disk {
inline constexpr uint16_t kDisketteStatus = 0x0041;  // BIOS data area: last diskette result
inline constexpr uint16_t kFixedStatus = 0x0074;     // last fixed-disk result
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kBadCommand = 0x01;
}  // namespace disk

// Print-screen status byte at 0050:0000: 0 idle or done, 1 printing, FFh error.
inline constexpr FarPtr kPrintScreenStatus{0x0050, 0x0000};

// The print-screen service (INT 05h, and the EGA/VGA BIOS's replacement for
// it): marks the status byte busy for `ms` with interrupts enabled.
void PrintScreenService(Machine& m, double ms);

class DiskBios : public Component {
 public:
  explicit DiskBios(Machine& m);
  void Boot(Pc& pc) override;

 private:
  Exit DiskCall(Regs& r);
  Exit PrintScreen(Regs& r);
  void Busy(double ms);

  Machine& m_;
  RoutineArena arena_;
  double disk_ms_ = 0;
  double print_ms_ = 0;
};

}  // namespace pc
