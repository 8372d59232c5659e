// Interrupt dispatch: vectors, chains, return conventions and faults.
#include <gtest/gtest.h>

#include <memory>

#include "pc/core/machine.h"

namespace pc {
namespace {

// A machine with a stack and a register image for native test code.
struct DispatchTest : ::testing::Test {
  Machine m;
  Regs r;
  DispatchTest() {
    r.ss = 0x0800;
    r.sp = 0x1000;
    r.cs = 0x0700;
    r.ip = 0x0100;
  }
};

TEST_F(DispatchTest, IretRestoresTheCallersFlagsAndStack) {
  auto h = m.Register(FarPtr{0xF000, 0x100}, "bios", "test handler", [](Regs& q) {
    q.ax = 0x1234;
    q.set_cf(true);  // lost: IRET pops the caller's flags
    return Exit::Iret();
  });
  m.SetVector(0x60, FarPtr{0xF000, 0x100});
  m.Int(0x60, r);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_FALSE(r.cf());
  EXPECT_TRUE(r.intf());
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ(r.cs, 0x0700);
  EXPECT_EQ(r.ip, 0x0100);
}

TEST_F(DispatchTest, HandlerRunsWithInterruptsDisabledAndSeesItsFrame) {
  bool if_inside = true;
  uint16_t stacked_flags = 0, stacked_cs = 0;
  auto h = m.Register(FarPtr{0xF000, 0x100}, "bios", "frame", [&](Regs& q) {
    if_inside = m.InterruptsEnabled();
    stacked_cs = m.mem().Read16(FarPtr{q.ss, uint16_t(q.sp + 2)});
    stacked_flags = m.mem().Read16(FarPtr{q.ss, uint16_t(q.sp + 4)});
    return Exit::Iret();
  });
  m.SetVector(0x60, FarPtr{0xF000, 0x100});
  Machine::Context ctx(m, r);
  m.Int(0x60, r);
  EXPECT_FALSE(if_inside);
  EXPECT_EQ(stacked_cs, 0x0700);
  EXPECT_TRUE(stacked_flags & flag::Interrupt);
}

// The frame is pushed and popped word by word as the CPU does, wherever it
// wraps: at the bottom of the stack segment and at 1 MiB.
TEST_F(DispatchTest, TheFrameWrapsInsideTheSegmentAndAt1MiB) {
  struct Case {
    uint16_t ss, sp;
  };
  const Case cases[] = {{0x0800, 0x1000}, {0x0800, 0x0004}, {0x0800, 0x0002}, {0x0800, 0x0000},
                        {0xFFFF, 0x0014}, {0xFFFF, 0x0012}, {0xFFFF, 0x0016}};
  uint16_t frame[3] = {};
  auto h = m.Register(FarPtr{0xF000, 0x100}, "bios", "frame", [&](Regs& q) {
    for (int i = 0; i < 3; ++i) frame[i] = m.mem().Read16(FarPtr{q.ss, uint16_t(q.sp + 2 * i)});
    q.ip = q.cs = 0;  // the return pops them back
    return Exit::Iret();
  });
  m.SetVector(0x60, FarPtr{0xF000, 0x100});
  for (const Case& c : cases) {
    r.ss = c.ss;
    r.sp = c.sp;
    r.flags = flag::Reserved | flag::Interrupt | flag::Carry;
    m.Int(0x60, r);
    EXPECT_EQ(frame[0], 0x0100) << c.ss << ":" << c.sp;
    EXPECT_EQ(frame[1], 0x0700) << c.ss << ":" << c.sp;
    EXPECT_EQ(frame[2], flag::Reserved | flag::Interrupt | flag::Carry) << c.ss << ":" << c.sp;
    EXPECT_EQ(m.mem().Read16(FarPtr{c.ss, uint16_t(c.sp - 2)}), frame[2]) << "flags pushed first";
    EXPECT_EQ(r.sp, c.sp);
    EXPECT_EQ(r.cs, 0x0700);
    EXPECT_EQ(r.ip, 0x0100);
    EXPECT_TRUE(r.cf());
  }
}

TEST_F(DispatchTest, Retf2PassesTheHandlersFlagsAndRetfLeavesTheFlagsWord) {
  auto a = m.Register(FarPtr{0xF000, 0x100}, "bios", "retf2", [](Regs& q) {
    q.set_zf(true);
    return Exit::Retf2();
  });
  auto b = m.Register(FarPtr{0xF000, 0x104}, "dos", "absolute read", [](Regs& q) {
    q.set_cf(true);
    return Exit::Retf();
  });
  m.SetVector(0x61, FarPtr{0xF000, 0x100});
  m.SetVector(0x25, FarPtr{0xF000, 0x104});
  m.Int(0x61, r);
  EXPECT_TRUE(r.zf());
  EXPECT_EQ(r.sp, 0x1000);
  const uint16_t before = r.flags;
  m.Int(0x25, r);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.sp, 0x1000 - 2);  // the caller pops the flags word itself
  EXPECT_EQ(m.mem().Read16(FarPtr{r.ss, r.sp}), before);
}

TEST_F(DispatchTest, HooksChainInOrderAndPassThePreviousHandlersFlags) {
  std::vector<std::string> calls;
  auto bios = m.Register(FarPtr{0xF000, 0x200}, "bios", "keyboard", [&](Regs& q) {
    calls.push_back("bios");
    q.ax = 0x1E61;
    q.set_zf(false);
    return Exit::Retf2();
  });
  m.SetVector(0x16, FarPtr{0xF000, 0x200});

  // Owner A: calls the previous handler as an interrupt and runs code after it.
  const FarPtr prev_a = m.Vector(0x16);
  auto a = m.Register(FarPtr{0x1000, 0x10}, "A", "hook A", [&](Regs& q) {
    calls.push_back("A");
    m.CallAsInterrupt(prev_a, q);
    calls.push_back("A after");
    return Exit::Retf2();  // the previous handler's flags reach the caller
  });
  m.SetVector(0x16, FarPtr{0x1000, 0x10});

  // Owner B, installed last: jumps straight on.
  const FarPtr prev_b = m.Vector(0x16);
  auto b = m.Register(FarPtr{0x2000, 0x10}, "B", "hook B", [&](Regs&) {
    calls.push_back("B");
    return Exit::JumpTo(prev_b);
  });
  m.SetVector(0x16, FarPtr{0x2000, 0x10});

  r.ax = 0x0100;
  r.set_zf(true);
  m.Int(0x16, r);
  EXPECT_EQ(calls, (std::vector<std::string>{"B", "A", "bios", "A after"}));
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_FALSE(r.zf());
  EXPECT_EQ(r.sp, 0x1000);
}

TEST_F(DispatchTest, AnIretByteIsADoNothingHandler) {
  m.mem().Write8(FarPtr{0xF000, 0x300}, kIretOpcode);
  m.SetVector(0x1C, FarPtr{0xF000, 0x300});
  r.ax = 7;
  m.Int(0x1C, r);
  EXPECT_EQ(r.ax, 7);
  EXPECT_EQ(r.sp, 0x1000);
}

TEST_F(DispatchTest, FarCallIntoAServiceEntryWithPushedFlags) {
  auto s = m.Register(FarPtr{0x3000, 0x20}, "prog", "service", [](Regs& q) {
    q.set_al(1);
    return Exit::Iret();
  });
  m.CallAsInterrupt(FarPtr{0x3000, 0x20}, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(r.sp, 0x1000);
}

TEST_F(DispatchTest, ReleasedRoutineIsAMachineFaultNamingVectorAndAddress) {
  {
    auto h = m.Register(FarPtr{0x1234, 0x10}, "tsr", "timer hook", [](Regs&) { return Exit::Iret(); });
    m.SetVector(0x08, FarPtr{0x1234, 0x10});
  }  // handle gone: the routine is unregistered, the vector is stale
  m.mem().Fill(FarPtr{0x1234, 0x10}, 4, 0);
  EXPECT_THROW(m.Int(0x08, r), FaultUnwind);
  EXPECT_NE(m.fault().find("INT 08h"), std::string::npos) << m.fault();
  EXPECT_NE(m.fault().find("1234:0010"), std::string::npos) << m.fault();
}

TEST_F(DispatchTest, AJumpToAStaleHandlerNamesTheRoutineThatJumped) {
  auto h = m.Register(FarPtr{0x1234, 0x20}, "tsr", "keyboard hook",
                      [](Regs&) { return Exit::JumpTo(FarPtr{0x2345, 0x30}); });
  m.SetVector(0x16, FarPtr{0x1234, 0x20});
  EXPECT_THROW(m.Int(0x16, r), FaultUnwind);
  EXPECT_NE(m.fault().find("INT 16h (jump from keyboard hook at 1234:0020) reached 2345:0030"), std::string::npos)
      << m.fault();
}

TEST_F(DispatchTest, ReleasingAMemoryRangeUnregistersItsRoutines) {
  auto h = m.Register(FarPtr{0x5000, 0x10}, "tsr", "hook", [](Regs&) { return Exit::Iret(); });
  m.SetVector(0x60, FarPtr{0x5000, 0x10});
  m.ReleaseRoutines(0x50000, 0x5FFFF);
  EXPECT_EQ(m.routines().size(), 0u);
  EXPECT_THROW(m.Int(0x60, r), FaultUnwind);
  // A handle outliving its release does not remove a newer routine at the address.
  auto again = m.Register(FarPtr{0x5000, 0x10}, "new", "hook", [](Regs&) { return Exit::Iret(); });
  h.Release();
  EXPECT_EQ(m.routines().size(), 1u);
}

// A routine that lets go of its own memory runs to its end with what it
// captured, and is destroyed as soon as it returns; a jump it makes after
// that still names it if the jump faults.
TEST_F(DispatchTest, ARoutineReleasingItselfRunsToItsEndAndGoesWhenItReturns) {
  auto alive = std::make_shared<int>(0x4321);
  std::weak_ptr<int> watch = alive;
  auto h = m.Register(FarPtr{0x5000, 0x10}, "tsr", "unloading hook", [this, alive](Regs& q) {
    m.ReleaseRoutines(0x50000, 0x5FFFF);
    q.ax = uint16_t(*alive);  // the capture is still there
    return Exit::Iret();
  });
  alive.reset();
  m.SetVector(0x60, FarPtr{0x5000, 0x10});
  m.Int(0x60, r);
  EXPECT_EQ(r.ax, 0x4321);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(m.routines().size(), 0u);

  auto j = m.Register(FarPtr{0x5000, 0x20}, "tsr", "leaving hook", [this](Regs&) {
    m.ReleaseRoutines(0x50000, 0x5FFFF);
    return Exit::JumpTo(FarPtr{0x2345, 0x30});
  });
  m.SetVector(0x61, FarPtr{0x5000, 0x20});
  EXPECT_THROW(m.Int(0x61, r), FaultUnwind);
  EXPECT_NE(m.fault().find("(jump from leaving hook at 5000:0020)"), std::string::npos) << m.fault();
}

// Lookups are remembered between calls; every change of the table is seen
// by the next call (a routine replaced, removed, or added where none was).
TEST_F(DispatchTest, TheNextCallSeesEveryChangeOfTheRoutines) {
  const FarPtr at{0x6000, 0x40};
  m.SetVector(0x62, at);
  m.mem().Write8(at, kIretOpcode);
  r.ax = 0;
  m.Int(0x62, r);  // no routine: the IRET byte
  EXPECT_EQ(r.ax, 0);
  auto first = m.Register(at, "a", "first", [](Regs& q) { q.ax = 1; return Exit::Iret(); });
  m.Int(0x62, r);
  EXPECT_EQ(r.ax, 1);
  auto second = m.Register(at, "b", "second", [](Regs& q) { q.ax = 2; return Exit::Iret(); });
  m.Int(0x62, r);
  EXPECT_EQ(r.ax, 2);
  second.Release();
  m.mem().Write8(at, kIretOpcode);
  r.ax = 0;
  m.Int(0x62, r);
  EXPECT_EQ(r.ax, 0);
}

TEST_F(DispatchTest, ResumePointsUnwindNativeFrames) {
  uint64_t saved = 0;
  auto h = m.Register(FarPtr{0x1000, 0}, "p", "deep", [&](Regs&) -> Exit { m.ResumeTo(saved); });
  m.SetVector(0x60, FarPtr{0x1000, 0});
  Machine::Context ctx(m, r);
  const bool resumed = m.RunResumable([&](uint64_t token) {
    saved = token;
    Regs inner = r;
    m.Int(0x60, inner);
  });
  EXPECT_TRUE(resumed);
  EXPECT_EQ(m.current_regs(), &r);
  EXPECT_FALSE(m.RunResumable([](uint64_t) {}));
}

}  // namespace
}  // namespace pc
