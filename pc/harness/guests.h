// Small guest main routines for tests of the PC model itself: a guest that
// only waits, and one that reads keys through INT 16h and records them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/core/machine.h"

namespace pc {

// Registers of a guest with a stack at 0800:1000 and interrupts enabled.
inline Regs GuestRegs() {
  Regs r;
  r.ss = 0x0800;
  r.sp = 0x1000;
  return r;
}

// Waits for events forever with interrupts enabled (keys pile up in the buffer).
inline std::function<void(Machine&)> IdleGuest() {
  return [](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (;;) m.WaitForEvent();
  };
}

// Reads keys forever with INT 16h function `function` (00h or 10h) and
// appends each AX to `out` (read it only while the guest is idle).
inline std::function<void(Machine&)> KeyReaderGuest(uint8_t function, std::vector<uint16_t>& out) {
  return [function, &out](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (;;) {
      Regs q = r;
      q.set_ah(function);
      m.Int(0x16, q);
      out.push_back(q.ax);
    }
  };
}

}  // namespace pc
