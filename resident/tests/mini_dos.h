// A few INT 21h services over bare PC memory, enough to run the resident
// manager's units without the full DOS: vectors, version, InDOS, DTA, PSP,
// break state. Tests that need files or processes use the full PC model.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "pc/core/machine.h"
#include "pc/core/routine_arena.h"

namespace resident::testing {

struct MiniDos {
  pc::Machine& m;
  pc::RoutineArena rom;
  uint8_t major = 6, minor = 22;
  pc::FarPtr in_dos{0x0070, 0x0100};
  pc::FarPtr dta{0x0080, 0x0080};
  uint16_t psp = 0x0100;
  uint8_t break_state = 1;
  // Called at a keep request (31h) with its registers; this DOS then returns.
  std::function<void(const pc::Regs&)> on_keep;

  explicit MiniDos(pc::Machine& mm) : m(mm), rom(mm, pc::FarPtr{0xF000, 0xE000}, 0x400, "test rom") {
    m.SetVector(0x21, rom.Add("mini DOS", [this](pc::Regs& r) { return Service(r); }));
  }

  pc::Exit Service(pc::Regs& r) {
    switch (r.ah()) {
      case 0x25: m.SetVector(r.al(), pc::FarPtr{r.ds, r.dx}); break;
      case 0x35: {
        const pc::FarPtr v = m.Vector(r.al());
        r.es = v.segment;
        r.bx = v.offset;
        break;
      }
      case 0x30: r.set_al(major); r.set_ah(minor); break;
      case 0x34: r.es = in_dos.segment; r.bx = in_dos.offset; break;
      case 0x2F: r.es = dta.segment; r.bx = dta.offset; break;
      case 0x1A: dta = pc::FarPtr{r.ds, r.dx}; break;
      case 0x51: r.bx = psp; break;
      case 0x50: psp = r.bx; break;
      case 0x33:
        if (r.al() == 0) r.set_dl(break_state);
        else break_state = r.dl();
        break;
      case 0x31:
        if (on_keep) on_keep(r);
        break;
      default: break;
    }
    return pc::Exit::Iret();
  }
};

// A machine with a stack and a register context for native test code.
struct ResidentFixture : ::testing::Test {
  pc::Machine m;
  pc::Regs r;
  std::optional<pc::Machine::Context> ctx;
  MiniDos dos{m};
  pc::RoutineArena program{m, pc::FarPtr{0x2000, 0x0000}, 0x400, "test program"};

  ResidentFixture() {
    r.ss = 0x0800;
    r.sp = 0x1000;
    ctx.emplace(m, r);
    for (int v = 0; v < 256; ++v) m.SetVector(uint8_t(v), pc::FarPtr{0xF000, 0xFF53});
    m.mem().Write8(pc::FarPtr{0xF000, 0xFF53}, 0xCF);
    m.SetVector(0x21, dos.rom.Add("mini DOS", [this](pc::Regs& q) { return dos.Service(q); }));
  }
};

}  // namespace resident::testing
