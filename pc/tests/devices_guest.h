// Running guest code on a booted PC, for the tests of the devices and the
// system BIOS: the body runs as the guest's main routine, with a stack and
// interrupts enabled, and the test checks what it saw afterwards.
#pragma once

#include <functional>

#include "pc/abi/bda.h"
#include "pc/pc.h"

namespace pc::testing {

inline Regs GuestRegs() {
  Regs r;
  r.ss = 0x0800;
  r.sp = 0x1000;
  return r;
}

inline GuestState RunGuest(Pc& pc, std::function<void(Machine&)> body) {
  pc.Boot([body = std::move(body)](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    body(m);
  });
  return pc.machine().RunUntilIdle();
}

// INT n with the given registers (on the guest's stack); returns what came back.
inline Regs Call(Machine& m, uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = *m.current_regs();
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.Int(n, r);
  return r;
}

inline uint8_t Bda8(Pc& pc, uint16_t offset) { return pc.mem().Read8(bda::At(offset)); }
inline uint16_t Bda16(Pc& pc, uint16_t offset) { return pc.mem().Read16(bda::At(offset)); }
inline uint32_t Ticks(Pc& pc) { return pc.mem().Read32(bda::At(bda::kTickCount)); }

}  // namespace pc::testing
