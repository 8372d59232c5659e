// The DOS and BIOS calls the resident manager makes, as small functions over
// INT 21h. Each call runs on a copy of the innermost register image, so it
// uses the caller's stack and leaves the caller's registers alone.
#pragma once

#include <cstdint>

#include "pc/core/machine.h"

namespace resident {

using pc::FarPtr;
using pc::Machine;
using pc::Regs;

inline Regs Scratch(Machine& m) { return m.CallerRegs(); }

// INT 21h function 35h.
inline FarPtr GetVector(Machine& m, uint8_t n) {
  Regs q = Scratch(m);
  q.ax = uint16_t(0x3500 | n);
  m.Int(0x21, q);
  return FarPtr{q.es, q.bx};
}

// INT 21h function 25h.
inline void SetVector(Machine& m, uint8_t n, FarPtr handler) {
  Regs q = Scratch(m);
  q.ax = uint16_t(0x2500 | n);
  q.ds = handler.segment;
  q.dx = handler.offset;
  m.Int(0x21, q);
}

struct DosVersionWord {
  uint8_t major = 0, minor = 0;
  constexpr uint16_t Word() const { return uint16_t(major * 256 + minor); }
};

// INT 21h function 30h.
inline DosVersionWord GetDosVersion(Machine& m) {
  Regs q = Scratch(m);
  q.ax = 0x3000;
  m.Int(0x21, q);
  return {q.al(), q.ah()};
}

// INT 21h function 34h: address of the InDOS byte.
inline FarPtr GetInDosAddress(Machine& m) {
  Regs q = Scratch(m);
  q.ax = 0x3400;
  m.Int(0x21, q);
  return FarPtr{q.es, q.bx};
}

// INT 21h functions 2Fh / 1Ah.
inline FarPtr GetDta(Machine& m) {
  Regs q = Scratch(m);
  q.ax = 0x2F00;
  m.Int(0x21, q);
  return FarPtr{q.es, q.bx};
}
inline void SetDta(Machine& m, FarPtr dta) {
  Regs q = Scratch(m);
  q.ax = 0x1A00;
  q.ds = dta.segment;
  q.dx = dta.offset;
  m.Int(0x21, q);
}

// INT 21h functions 51h / 50h.
inline uint16_t GetPsp(Machine& m) {
  Regs q = Scratch(m);
  q.ax = 0x5100;
  m.Int(0x21, q);
  return q.bx;
}
inline void SetPsp(Machine& m, uint16_t psp) {
  Regs q = Scratch(m);
  q.ax = 0x5000;
  q.bx = psp;
  m.Int(0x21, q);
}

// INT 21h function 33h: Ctrl-Break checking state (AL = 0 get, 1 set).
inline uint8_t GetBreakState(Machine& m) {
  Regs q = Scratch(m);
  q.ax = 0x3300;
  m.Int(0x21, q);
  return q.dl();
}
inline void SetBreakState(Machine& m, uint8_t on) {
  Regs q = Scratch(m);
  q.ax = 0x3301;
  q.set_dl(on);
  m.Int(0x21, q);
}

}  // namespace resident
