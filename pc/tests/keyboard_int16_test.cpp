// INT 16h: reading and testing the buffer, the old functions' filtering,
// the shift-flag functions, and how waits and polling loops spend time.
#include <gtest/gtest.h>

#include "pc/tests/test_label.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "pc/abi/bda.h"
#include "pc/harness/guests.h"
#include "pc/harness/harness.h"

namespace pc {
namespace {

using Words = std::vector<uint16_t>;
constexpr KeyboardKind k101 = KeyboardKind::Enhanced101;
constexpr KeyboardKind k84 = KeyboardKind::At84;

PcConfig Config(KeyboardKind kind) {
  PcConfig c;
  c.keyboard = kind;
  return c;
}

struct ReadCase {
  KeyboardKind kind;
  uint8_t function;
  Words expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << (c.kind == k101 ? "101" : "84") << "_function_" << std::hex << int(c.function);
}

class ReadFunctions : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFunctions, GiveTheWordsTheirInterfacePromises) {
  const ReadCase& c = GetParam();
  Harness h(Config(c.kind));
  Words read;
  h.Boot(KeyReaderGuest(c.function, read));
  ASSERT_TRUE(h.Type("<Alt+=><Ctrl+Right><F11>a<Shift+Tab><KeypadEnter>"));
  EXPECT_EQ(read, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadFunctions,
    testing::Values(ReadCase{k101, 0x10, {0x8300, 0x74E0, 0x8500, 0x1E61, 0x0F00, 0xE00D}},
                    ReadCase{k101, 0x00, {0x8300, 0x7400, 0x1E61, 0x0F00, 0x1C0D}},
                    ReadCase{k84, 0x00, {0x8300, 0x7400, 0x1E61, 0x0F00, 0x1C0D}}));

// A guest that makes a list of INT 16h calls at start and records AX and ZF.
struct Call {
  uint16_t ax;
  uint16_t cx = 0;
};
struct Result {
  uint16_t ax;
  bool zf;
  friend bool operator==(const Result&, const Result&) = default;
};

std::function<void(Machine&)> CallingGuest(std::vector<Call> calls, std::vector<Result>& out) {
  return [calls, &out](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (const Call& call : calls) {
      Regs q = r;
      q.ax = call.ax;
      q.cx = call.cx;
      m.Int(0x16, q);
      out.push_back({q.ax, q.zf()});
    }
    for (;;) m.WaitForEvent();
  };
}

struct CallCase {
  const char* what;
  KeyboardKind kind;
  std::vector<Call> calls;
  std::vector<Result> expected;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << Label(c.what); }

class ServiceCalls : public testing::TestWithParam<CallCase> {};

TEST_P(ServiceCalls, AnswerAsTheBiosDoes) {
  const CallCase& c = GetParam();
  Harness h(Config(c.kind));
  std::vector<Result> results;
  h.Boot(CallingGuest(c.calls, results));
  EXPECT_EQ(results, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceCalls,
    testing::Values(
        CallCase{"01h skips and drops an extended-only word", k101,
                 {{0x0500, 0x8500}, {0x0500, 0x1E61}, {0x0100}, {0x1100}},
                 {{0x0500, false}, {0x0500, false}, {0x1E61, false}, {0x1E61, false}}},
        CallCase{"11h and 10h give it as stored", k101,
                 {{0x0500, 0x8500}, {0x1100}, {0x1000}},
                 {{0x0500, false}, {0x8500, false}, {0x8500, false}}},
        CallCase{"00h turns E0h codes into the old ones", k101,
                 {{0x0500, 0x74E0}, {0x0500, 0xE00D}, {0x0500, 0xE02F}, {0x0500, 0x00E0},
                  {0x0000}, {0x0000}, {0x0000}, {0x0000}},
                 {{0x0500, false}, {0x0500, false}, {0x0500, false}, {0x0500, false},
                  {0x7400, false}, {0x1C0D, false}, {0x352F, false}, {0x00E0, false}}},
        CallCase{"84-key BIOS hides an extended word from 01h", k84,
                 {{0x0500, 0x8500}, {0x0100}},
                 {{0x0500, false}, {0x0100, true}}},
        CallCase{"84-key BIOS still reads it with 11h", k84,
                 {{0x0500, 0x8500}, {0x1100}},
                 {{0x0500, false}, {0x8500, false}}},
        CallCase{"84-key BIOS has no 12h", k84, {{0x1234}}, {{0x1234, false}}},
        CallCase{"02h and 12h report the shift flags", k101, {{0x0233}, {0x1200}},
                 {{0x0200, false}, {0x0000, false}}}));

TEST(Int16Test, StoreFunctionReportsAFullBuffer) {
  Harness h;
  std::vector<Call> calls(16, Call{0x0500, 0x1E61});
  std::vector<Result> results;
  h.Boot(CallingGuest(calls, results));
  ASSERT_EQ(results.size(), 16u);
  EXPECT_EQ(results[14].ax & 0xFF, 0);  // fifteen fit
  EXPECT_EQ(results[15].ax & 0xFF, 1);
  EXPECT_EQ(h.BufferedKeys().size(), 15u);
}

TEST(Int16Test, ExtendedShiftFlagsCombineBothDataAreaBytes) {
  Harness h;
  std::vector<Result> results;
  h.Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (;;) {
      m.WaitForEvent();
      Regs q = r;
      q.ax = 0x1200;
      m.Int(0x16, q);
      results.push_back({q.ax, false});
    }
  });
  ASSERT_TRUE(h.Type("<press RAlt><press LCtrl><press CapsLock>"));
  ASSERT_FALSE(results.empty());
  // AL: Ctrl, Alt, Caps Lock; AH: left Ctrl, right Alt, Caps Lock key down.
  EXPECT_EQ(results.back().ax, 0x494C);
}

TEST(Int16Test, ReadWaitsWithInterruptsOnAndGivesTheCallerItsFlagsBack) {
  Harness h;
  Words read;
  bool if_after = true;
  h.Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    m.Cli();
    Regs q = r;
    q.ax = 0x0000;
    m.Int(0x16, q);
    read.push_back(q.ax);
    if_after = q.intf();
    for (;;) m.WaitForEvent();
  });
  EXPECT_EQ(h.state(), GuestState::Idle);
  ASSERT_TRUE(h.Type("q"));
  EXPECT_EQ(read, Words{0x1071});
  EXPECT_FALSE(if_after);
}

// ---- Status calls and the host's time ----------------------------------------

uint16_t Status(Machine& m, Regs& r, bool& zf) {
  Regs q = r;
  q.ax = 0x0100;
  m.Int(0x16, q);
  zf = q.zf();
  return q.ax;
}

TEST(Int16Test, SingleStatusChecksAnswerAtOnce) {
  Harness h;
  bool done = false;
  int empty = 0;
  h.Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    bool zf = false;
    Status(m, r, zf);
    empty += zf;
    m.SleepMs(5);
    Status(m, r, zf);
    empty += zf;
    done = true;
    for (;;) m.WaitForEvent();
  });
  EXPECT_TRUE(done);  // the guest did not go idle inside its checks
  EXPECT_EQ(empty, 2);
}

TEST(Int16Test, TightPollingLoopWaitsForEventsInsteadOfSpinning) {
  Harness h;
  int polls = 0;
  Words read;
  h.pc().Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (;;) {
      bool zf = true;
      const uint16_t ax = Status(m, r, zf);
      ++polls;
      m.In(0x61);  // the loop's own work, which takes a little time
      if (zf) continue;
      read.push_back(ax);
      Regs q = r;
      q.ax = 0x0000;
      m.Int(0x16, q);
    }
  });
  // A loop that never waited would use up this budget instead of going idle.
  EXPECT_EQ(h.RunUntilIdle(50), GuestState::Idle);
  EXPECT_LE(polls, 2);
  ASSERT_TRUE(h.Type("k"));
  EXPECT_EQ(read, Words{0x256B});
  EXPECT_LE(polls, 8);
}

// Two empty status checks with something between them: a loop that does
// nothing but check waits for the next event at the second one (the guest
// goes idle there); a check between pieces of work answers at once.
TEST(Int16Test, OnlyAnIdlePollWaitsAtTheSecondEmptyCheck) {
  struct Case {
    const char* between;
    std::function<void(Machine&, Regs&)> work;
    bool waits;
  };
  auto call = [](uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    return [=](Machine& m, Regs& r) {
      Regs q = r;
      q.ax = ax;
      q.bx = bx;
      q.dx = dx;
      m.Int(n, q);
    };
  };
  const Case cases[] = {
      {"a port read", [](Machine& m, Regs&) { m.In(0x61); }, true},
      {"the cursor read (10h/03h)", call(0x10, 0x0300), true},
      {"DOS input status (21h/0Bh)", call(0x21, 0x0B00), true},
      {"DOS direct input, none waiting (21h/06h FFh)", call(0x21, 0x0600, 0, 0x00FF), true},
      {"DOS time (21h/2Ch)", call(0x21, 0x2C00), true},
      {"a character written (10h/0Eh)", call(0x10, 0x0E41, 0x0007), false},
      {"a character written through DOS (21h/02h)", call(0x21, 0x0200, 0, 'B'), false},
      {"a disk call (13h/00h)", call(0x13, 0x0000), false},
      {"another DOS call (21h/30h)", call(0x21, 0x3000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    Harness h;
    bool done = false;
    h.Boot([&](Machine& m) {
      Regs r = GuestRegs();
      Machine::Context ctx(m, r);
      bool zf = false;
      Status(m, r, zf);
      c.work(m, r);
      Status(m, r, zf);
      done = true;
      for (;;) m.WaitForEvent();
    });
    EXPECT_EQ(h.state(), GuestState::Idle);
    EXPECT_EQ(done, !c.waits);
    h.AdvanceTime(100);
    EXPECT_TRUE(done);
  }
}

// A caller with interrupts off that checks between pieces of work (so no
// check waits inside the BIOS) and waits for events itself: the key the
// controller holds reaches the buffer at the next check, which enables
// interrupts as the BIOS does.
TEST(Int16Test, StatusCheckTakesAPendingKeyFromACallerWithInterruptsOff) {
  Harness h;
  Words read;
  h.Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    m.Cli();
    for (;;) {
      bool zf = true;
      const uint16_t ax = Status(m, r, zf);
      if (!zf) {
        Regs q = r;
        q.ax = 0x0000;
        m.Int(0x16, q);
        read.push_back(ax);
        continue;
      }
      Regs q = r;
      q.ax = 0x3000;  // work between the checks: a DOS call
      m.Int(0x21, q);
      m.Cli();
      m.WaitForEvent();
    }
  });
  ASSERT_TRUE(h.Type("ok"));
  EXPECT_EQ(read, (Words{0x186F, 0x256B}));
}

TEST(Int16Test, StatusCheckAfterAKeyArrivedAnswersAtOnce) {
  Harness h;
  Cycles before = 0, after = 1;
  h.Boot([&](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    bool zf = true;
    while (zf) Status(m, r, zf);
    Regs q = r;
    q.ax = 0x0000;
    m.Int(0x16, q);
    before = m.Now();
    Status(m, r, zf);  // empty, soon after the last empty one, but a key came in between
    after = m.Now();
    for (;;) m.WaitForEvent();
  });
  ASSERT_TRUE(h.Type("k"));
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace pc
