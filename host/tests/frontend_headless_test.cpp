// Headless runs with programs of the test's own on the drive: the exit
// status is the last program's exit code, a machine fault gives 70 and its
// report, typed keys reach the program, --max-seconds ends a run.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "host/frontend/headless.h"
#include "host/tests/dospc_run_util.h"
#include "pc/program/exe_image.h"
#include "pc/program/program.h"

namespace frontend {
namespace {

class Lambda : public pc::dos::NativeProgram {
 public:
  explicit Lambda(std::function<int(pc::dos::ProgramContext&)> f) : f_(std::move(f)) {}
  int Main(pc::dos::ProgramContext& ctx) override { return f_(ctx); }

 private:
  std::function<int(pc::dos::ProgramContext&)> f_;
};

// Reads keys through INT 16h until Enter; the exit code counts them.
int CountKeys(pc::dos::ProgramContext& ctx) {
  for (int n = 1;; ++n) {
    pc::Regs q = ctx.regs;
    q.ax = 0x0000;
    ctx.machine.Int(0x16, q);
    if (q.al() == '\r') return n;
  }
}

int Sleeper(pc::dos::ProgramContext& ctx) {
  for (uint8_t n = '0';; ++n) {
    ctx.machine.mem().Write8(pc::FarPtr{0xB800, 0}, n);
    ctx.machine.SleepMs(100);
  }
}

struct Fixture {
  dospc_test::TempDir dir;
  Options o;
  void Program(const std::string& name, std::function<int(pc::dos::ProgramContext&)> f) {
    o.pc.programs.Add(name, [f] { return std::make_shared<Lambda>(f); });
    ASSERT_TRUE(pc::dos::WriteExecutable(dir / (name + ".EXE"), pc::dos::ExeSpec{name, {}}));
  }
  Fixture() {
    o.headless = true;
    o.until_idle = true;
    o.pc.drives['C'].root = dir.path();
    Program("EXIT3", [](pc::dos::ProgramContext&) { return 3; });
    Program("EXIT5", [](pc::dos::ProgramContext&) { return 5; });
    Program("KEYS", CountKeys);
    Program("FAULT", [](pc::dos::ProgramContext& ctx) {
      ctx.machine.mem().Write8(pc::FarPtr{0x9000, 0x10}, 0x90);
      ctx.machine.SetVector(0x99, pc::FarPtr{0x9000, 0x10});
      pc::Regs q = ctx.regs;
      ctx.machine.Int(0x99, q);
      return 0;
    });
    // Shows how many tenths of a second it has slept, in the top-left cell;
    // KEYSLEEP waits for a key first.
    Program("SLEEPER", Sleeper);
    Program("KEYSLEEP", [](pc::dos::ProgramContext& ctx) {
      pc::Regs q = ctx.regs;
      q.ax = 0x0000;
      ctx.machine.Int(0x16, q);
      return Sleeper(ctx);
    });
  }
};

TEST(Headless, StatusIsTheExitCodeOfTheLastProgram) {
  struct Case {
    std::vector<std::string> run;
    int status;
  };
  const std::vector<Case> cases = {{{}, 0}, {{"EXIT3"}, 3}, {{"EXIT3", "EXIT5"}, 5}, {{"EXIT5", "EXIT3"}, 3}};
  for (const Case& c : cases) {
    Fixture f;
    f.o.run = c.run;
    std::ostringstream err;
    EXPECT_EQ(RunHeadless(f.o, {}, err), c.status) << c.run.size() << ": " << err.str();
  }
}

TEST(Headless, TypedKeysReachTheProgram) {
  Fixture f;
  f.o.run = {"KEYS"};
  std::ostringstream err;
  EXPECT_EQ(RunHeadless(f.o, {"ab", "<Alt+=><F1>c<Enter>"}, err), 6) << err.str();
}

TEST(Headless, MachineFaultGivesStatus70AndTheReport) {
  Fixture f;
  f.o.run = {"FAULT"};
  f.o.screen_out = (f.dir / "screen.txt").string();
  std::ostringstream err;
  EXPECT_EQ(RunHeadless(f.o, {}, err), 70);
  EXPECT_NE(err.str().find("machine fault: INT 99h reached 9000:0010"), std::string::npos) << err.str();
  EXPECT_TRUE(std::filesystem::exists(f.o.screen_out));  // the screen as the fault left it
}

TEST(Headless, MaxSecondsEndsAProgramThatNeverWaitsForInput) {
  Fixture f;
  f.o.run = {"SLEEPER"};
  f.o.max_seconds = 1.5;
  f.o.screen_out = (f.dir / "screen.txt").string();
  std::ostringstream err;
  EXPECT_EQ(RunHeadless(f.o, {}, err), 0) << err.str();
  // 15 sleeps of 0.1 s: the 16th count is on the screen.
  EXPECT_EQ(dospc_test::Slurp(f.o.screen_out)[0], char('0' + 15));
}

// The limit holds while keys are typed too: a program that a key sets
// going, and that never waits for another, ends with the run.
TEST(Headless, MaxSecondsEndsAProgramThatTypedKeysSetGoing) {
  Fixture f;
  f.o.run = {"KEYSLEEP"};
  f.o.max_seconds = 1.5;
  f.o.screen_out = (f.dir / "screen.txt").string();
  std::ostringstream err;
  EXPECT_EQ(RunHeadless(f.o, {"x"}, err), 0) << err.str();
  // Booting and the key took a little of the 1.5 s.
  const int count = uint8_t(dospc_test::Slurp(f.o.screen_out)[0]) - '0';
  EXPECT_GE(count, 10);
  EXPECT_LE(count, 15);
}

}  // namespace
}  // namespace frontend
