// The timer BIOS (INT 08h, 1Ah, 1Ch) and the services that take time while
// ticks go on (INT 13h, INT 05h), as resident programs rely on them.
#include <gtest/gtest.h>

#include "pc/bios/disk_bios.h"
#include "pc/tests/devices_guest.h"

namespace pc {
namespace {

using testing::Call;
using testing::RunGuest;
using testing::Ticks;

// A program's INT 1Ch hook that counts ticks and chains to the previous handler.
struct TickHook {
  int calls = 0;
  FarPtr previous;
  RoutineHandle handle;
  void Install(Machine& m) {
    const FarPtr at{0x2000, 0x0100};
    previous = m.Vector(0x1C);
    handle = m.Register(at, "test", "INT 1Ch hook", [this](Regs&) {
      ++calls;
      return Exit::JumpTo(previous);
    });
    m.SetVector(0x1C, at);
  }
};

TEST(TimerBiosTest, TicksAdvanceAt18Point2PerSecondAndEachRunsInt1C) {
  Pc pc;
  TickHook hook;
  pc.Boot([&](Machine& m) {
    Regs r = testing::GuestRegs();
    Machine::Context c(m, r);
    hook.Install(m);
    for (;;) m.WaitForEvent();
  });
  EXPECT_EQ(pc.machine().RunUntilIdle(), GuestState::Idle);
  EXPECT_EQ(Ticks(pc), 0u);
  EXPECT_EQ(pc.machine().AdvanceTime(10000), GuestState::Idle);
  EXPECT_EQ(Ticks(pc), 182u);  // 10 s * 1193182 / 65536
  EXPECT_EQ(hook.calls, 182);
  EXPECT_EQ(pc.machine().pic().isr(), 0);  // every tick was ended
}

TEST(TimerBiosTest, TickCountWrapsAtMidnightAndReportsItOnce) {
  Pc pc;
  Regs first, second, set_back;
  RunGuest(pc, [&](Machine& m) {
    Call(m, 0x1A, 0x0100, 0, 0x0018, 0x00AF);  // 1800AFh: the last tick of the day
    m.SleepMs(60);
    first = Call(m, 0x1A, 0x0000);
    second = Call(m, 0x1A, 0x0000);
    Call(m, 0x1A, 0x0100, 0, 0x0001, 0x2345);
    set_back = Call(m, 0x1A, 0x0000);
  });
  EXPECT_EQ(first.cx, 0);
  EXPECT_EQ(first.dx, 0);
  EXPECT_EQ(first.al(), 1);
  EXPECT_EQ(second.al(), 0);
  EXPECT_EQ(uint32_t(set_back.cx) << 16 | set_back.dx, 0x12345u);
}

TEST(TimerBiosTest, ClockTimeFollowsTheTickCount) {
  Pc pc;
  Regs t;
  RunGuest(pc, [&](Machine& m) {
    const uint32_t ticks = uint32_t((12 * 3600 + 34 * 60 + 56.5) * 1193182.0 / 65536.0);
    Call(m, 0x1A, 0x0100, 0, uint16_t(ticks >> 16), uint16_t(ticks));
    t = Call(m, 0x1A, 0x0200);
  });
  EXPECT_FALSE(t.cf());
  EXPECT_EQ(t.ch(), 0x12);
  EXPECT_EQ(t.cl(), 0x34);
  EXPECT_EQ(t.dh(), 0x56);
}

TEST(TimerBiosTest, DiskCallKeepsTheDiskBusyWhileTicksArrive) {
  PcConfig cfg;
  cfg.disk_call_ms = 2200;
  Pc pc(cfg);
  TickHook hook;
  Regs read, bad;
  int ticks_during = 0;
  RunGuest(pc, [&](Machine& m) {
    hook.Install(m);
    m.Cli();  // the caller's IF does not matter: the BIOS enables interrupts
    read = Call(m, 0x13, 0x0201, 0, 0x0001, 0x0000);
    m.Sti();
    ticks_during = hook.calls;
    bad = Call(m, 0x13, 0x7700);
  });
  EXPECT_NEAR(ticks_during, 40, 1);
  EXPECT_EQ(read.ah(), 0);
  EXPECT_EQ(read.al(), 1);
  EXPECT_FALSE(read.cf());
  EXPECT_TRUE(bad.cf());
  EXPECT_EQ(bad.ah(), 0x01);
}

TEST(TimerBiosTest, PrintScreenIsBusyForItsTimeAndRefusesToNest) {
  PcConfig cfg;
  cfg.print_screen_ms = 550;
  Pc pc(cfg);
  int busy_ticks = 0;
  Cycles took = 0, nested = 0;
  RoutineHandle probe;
  RunGuest(pc, [&](Machine& m) {
    const FarPtr at{0x2000, 0x0200};
    const FarPtr previous = m.Vector(0x1C);
    probe = m.Register(at, "test", "INT 1Ch probe", [&, previous](Regs&) {
      if (m.mem().Read8(kPrintScreenStatus) == 1) ++busy_ticks;
      return Exit::JumpTo(previous);
    });
    m.SetVector(0x1C, at);
    const Cycles start = m.Now();
    Call(m, 0x05, 0);
    took = m.Now() - start;
    m.mem().Write8(kPrintScreenStatus, 1);  // as if a print screen were running
    const Cycles again = m.Now();
    Call(m, 0x05, 0);
    nested = m.Now() - again;
  });
  EXPECT_NEAR(CyclesToMs(took), 550.0, 1.0);
  EXPECT_NEAR(busy_ticks, 10, 1);
  EXPECT_LT(CyclesToMs(nested), 1.0);
}

TEST(TimerBiosTest, EquipmentAndMemorySize) {
  PcConfig cfg;
  cfg.adapter = Adapter::Hgc;
  Pc pc(cfg);
  Regs equip, mem;
  RunGuest(pc, [&](Machine& m) {
    equip = Call(m, 0x11, 0);
    mem = Call(m, 0x12, 0);
  });
  EXPECT_EQ(equip.ax & 0x30, 0x30);  // initial mode 80x25 monochrome
  EXPECT_EQ(equip.ax & 0x01, 0x01);  // a diskette drive
  EXPECT_EQ(equip.ax & 0xC0, 0x00);  // one of them
  EXPECT_EQ(mem.ax, 640);
}

}  // namespace
}  // namespace pc
