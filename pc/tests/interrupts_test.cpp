// Hardware interrupts at interrupt points, virtual time, and the baton.
#include <gtest/gtest.h>

#include "pc/core/machine.h"

namespace pc {
namespace {

// A stand-in timer: raises IRQ0 every tick; the handler counts and sends EOI.
struct Ticker {
  Machine& m;
  int ticks = 0;
  RoutineHandle handler;
  explicit Ticker(Machine& mm) : m(mm) {
    handler = m.Register(FarPtr{0xF000, 0x10}, "test", "tick", [this](Regs&) {
      ++ticks;
      m.Out(Pic::kCommandPort, Pic::kEoi);
      return Exit::Iret();
    });
    m.SetVector(0x08, FarPtr{0xF000, 0x10});
    Schedule(kTickCycles);
  }
  void Schedule(Cycles at) {
    m.scheduler().At(at, [this, at] {
      m.pic().Raise(0);
      Schedule(at + kTickCycles);
    });
  }
};

Regs StackRegs() {
  Regs r;
  r.ss = 0x0800;
  r.sp = 0x1000;
  return r;
}

TEST(InterruptsTest, TickIsHeldWhileIfIsClearAndDeliveredAtTheNextPointAfterSti) {
  Machine m;
  Ticker t(m);
  Regs r = StackRegs();
  Machine::Context ctx(m, r);
  m.Cli();
  m.Sleep(3 * kTickCycles);
  EXPECT_EQ(t.ticks, 0);
  EXPECT_EQ(m.pic().irr() & 1, 1);
  m.Sti();
  EXPECT_EQ(t.ticks, 0);  // STI itself is not an interrupt point
  m.In(0x61);
  EXPECT_EQ(t.ticks, 1);  // three requests of one line coalesce, as on a PIC
  m.Sleep(2 * kTickCycles);
  EXPECT_EQ(t.ticks, 3);
}

TEST(InterruptsTest, IrqIsNotDeliveredAgainUntilEndOfInterrupt) {
  Machine m;
  int calls = 0;
  auto h = m.Register(FarPtr{0xF000, 0x20}, "test", "kbd", [&](Regs&) {
    ++calls;
    m.pic().Raise(1);  // a second key arrives while the first is in service
    m.In(0x60);        // interrupt point inside the handler: IF clear, nothing happens
    m.Sti();
    m.In(0x60);  // IF set, but IRQ1 is still in service
    return Exit::Iret();
  });
  m.SetVector(0x09, FarPtr{0xF000, 0x20});
  Regs r = StackRegs();
  Machine::Context ctx(m, r);
  m.pic().Raise(1);
  m.In(0x64);
  EXPECT_EQ(calls, 1);
  m.In(0x64);
  EXPECT_EQ(calls, 1);
  m.Out(Pic::kCommandPort, Pic::kEoi);  // the EOI itself is an interrupt point before it acts
  m.In(0x64);
  EXPECT_EQ(calls, 2);
}

TEST(InterruptsTest, WaitingGuestIsIdleUntilTheHarnessAdvancesTime) {
  Machine m;
  Ticker t(m);
  int wakeups = 0;
  m.Start([&](Machine& mm) {
    Regs r = StackRegs();
    Machine::Context ctx(mm, r);
    for (;;) {
      mm.WaitForEvent();
      ++wakeups;
    }
  });
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Idle);
  EXPECT_EQ(t.ticks, 0);
  EXPECT_EQ(wakeups, 0);  // nothing happened: the guest never woke
  EXPECT_EQ(m.AdvanceTime(1000), GuestState::Idle);
  EXPECT_EQ(t.ticks, 18);  // 1000 ms at 18.2 Hz
  EXPECT_EQ(wakeups, 1 + 18);  // once as the harness resumes it, then once per tick
  EXPECT_EQ(m.Now(), MsToCycles(1000));
  m.PowerOff();
  EXPECT_EQ(m.state(), GuestState::Off);
}

TEST(InterruptsTest, ScheduledInputKeepsTheGuestRunningUntilItIsConsumed) {
  Machine m;
  Ticker t(m);
  int seen = 0;
  m.scheduler().At(MsToCycles(500), [&] { ++seen; }, /*input=*/true);
  m.Start([&](Machine& mm) {
    Regs r = StackRegs();
    Machine::Context ctx(mm, r);
    for (;;) mm.WaitForEvent();
  });
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Idle);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(t.ticks, 9);
}

TEST(InterruptsTest, BusyGuestStopsAtItsBudget) {
  Machine m;
  m.Start([](Machine& mm) {
    for (;;) mm.SleepMs(10);
  });
  EXPECT_EQ(m.RunUntilIdle(100), GuestState::Budget);
  EXPECT_GE(m.Now(), MsToCycles(100));
  EXPECT_LT(m.Now(), MsToCycles(120));
}

TEST(InterruptsTest, FaultStopsTheGuestWithAReport) {
  Machine m;
  m.Start([](Machine& mm) {
    Regs r = StackRegs();
    mm.Int(0x99, r);  // vector 0000:0000 holds no code
  });
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Faulted);
  EXPECT_NE(m.fault().find("INT 99h"), std::string::npos);
}

// What a program's destructor does as an unwind passes: one more guest call
// (closing a file), whose answer it keeps.
struct CallOnUnwind {
  Machine& m;
  uint8_t vector;
  bool& carry;
  ~CallOnUnwind() {
    Regs q = StackRegs();
    m.Int(vector, q);
    carry = q.cf();
  }
};

TEST(InterruptsTest, AGuestCallInADestructorDuringAPowerOffFailsInsteadOfEndingTheProcess) {
  Machine m;
  // The call waits, as a DOS call waiting for a key or a critical-error answer does.
  auto waits = m.Register(FarPtr{0xF000, 0x30}, "test", "waits", [&m](Regs&) -> Exit {
    for (;;) m.WaitForEvent();
  });
  m.SetVector(0x60, FarPtr{0xF000, 0x30});
  bool carry = false;
  m.Start([&](Machine& mm) {
    Regs r = StackRegs();
    Machine::Context ctx(mm, r);
    CallOnUnwind closer{mm, 0x60, carry};
    for (;;) mm.WaitForEvent();
  });
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Idle);
  m.PowerOff();
  EXPECT_EQ(m.state(), GuestState::Off);
  EXPECT_TRUE(carry);
}

TEST(InterruptsTest, AFaultInsideAnUnwindIsRaisedOnceTheUnwindIsOver) {
  Machine m;
  bool carry = false;
  int calls_after = 0;
  m.Start([&](Machine& mm) {
    Regs r = StackRegs();
    Machine::Context ctx(mm, r);
    // A program's exit unwinds its frames; its destructor's call faults.
    mm.RunResumable([&](uint64_t token) {
      CallOnUnwind closer{mm, 0x99, carry};  // vector 0000:0000 holds no code
      mm.ResumeTo(token);
    });
    ++calls_after;
    mm.In(0x80);  // the next interrupt point outside the unwind
    ++calls_after;
  });
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Faulted);
  EXPECT_TRUE(carry);
  EXPECT_EQ(calls_after, 1);
  EXPECT_NE(m.fault().find("INT 99h"), std::string::npos) << m.fault();
}

TEST(InterruptsTest, PowerOffFromAnUnstartedOrFinishedGuest) {
  {
    Machine m;
    m.Start([](Machine&) { FAIL() << "must not run"; });
  }  // destructor powers off
  Machine m;
  m.Start([](Machine&) {});
  EXPECT_EQ(m.RunUntilIdle(), GuestState::Off);
}

TEST(InterruptsTest, RealTimeGuestWakesFromSleepAndPowersOff) {
  Machine m(ClockMode::RealTime);
  std::atomic<int> done{0};
  m.Start([&](Machine& mm) {
    mm.SleepMs(50);
    done = 1;
    for (;;) mm.WaitForEvent();
  });
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(done.load(), 1);
  m.PowerOff();
  EXPECT_EQ(m.state(), GuestState::Off);
}

TEST(InterruptsTest, RealTimeClockStartsWithTheMachineNotTheHost) {
  Machine m(ClockMode::RealTime);
  Regs r = StackRegs();
  Machine::Context ctx(m, r);
  m.Out(0x80, 0);  // port access during set-up, on the host thread
  m.In(0x80);
  EXPECT_LT(m.Now(), MsToCycles(60000));  // time since the machine was made, not the host's uptime
}

}  // namespace
}  // namespace pc
