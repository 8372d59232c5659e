// Probes assembled by fasm run in the PC model as on a real DOS: each
// probe's commands are typed at the prompt of the command interpreter, with
// output redirected to a file on C:, and the file holds the probe's
// checked-in expected lines. Under DOSBox (where installed) the same
// commands give the same lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "shell/program.h"

namespace pc::cpu {
namespace {

namespace fs = std::filesystem;

struct Probe {
  const char* name;                   // NAME.txt holds the expected lines
  std::vector<const char*> files;     // assembled images copied onto C:
  std::vector<const char*> commands;  // typed at the prompt, one line each
  CpuKind cpu = CpuKind::At286;
  bool dosbox = true;  // DOSBox has no 8086 or 286 to compare with
};

const Probe kProbes[] = {
    {"cpu", {"CPU.COM"}, {"CPU > OUT.TXT"}},
    {"dos", {"DOS.COM"}, {"DOS > OUT.TXT"}},
    {"psp", {"PSP.COM"}, {"PSP one two>OUT.TXT"}},
    {"exec", {"EXEC.COM", "CHILD.COM"}, {"EXEC > OUT.TXT"}},
    {"cpuid_8088", {"CPUID.COM"}, {"CPUID > OUT.TXT"}, CpuKind::Pc8088, false},
    {"cpuid_286", {"CPUID.COM"}, {"CPUID > OUT.TXT"}, CpuKind::At286, false},
    {"cpuid_fast", {"CPUID.COM"}, {"CPUID > OUT.TXT"}, CpuKind::Fast, false},
    {"fcb", {"FCB.COM"}, {"FCB > OUT.TXT"}},
    {"load", {"LOAD.COM", "CHILD.COM", "OVL.BIN", "OVLEXE.EXE"}, {"LOAD > OUT.TXT"}},
    {"ioctl", {"IOCTL.COM"}, {"IOCTL > OUT.TXT"}},
    {"misc", {"MISC.COM"}, {"MISC > OUT.TXT"}},
    {"poll", {"POLL.COM"}, {"POLL > OUT.TXT"}},
    {"tables", {"TABLES.COM"}, {"TABLES > OUT.TXT"}},
    {"newpsp", {"NEWPSP.COM"}, {"NEWPSP > OUT.TXT"}},
    {"fcbdev", {"FCBDEV.COM"}, {"FCBDEV > OUT.TXT"}},
    {"tsr", {"TSR.COM", "TSRCHK.COM"}, {"TSR>NUL", "TSRCHK>OUT.TXT"}},
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutCr(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

void CopyImages(const Probe& p, const fs::path& to) {
  for (const char* f : p.files) fs::copy_file(fs::path(X86_PROBE_BIN) / f, to / f);
}

// The PC with the command interpreter on a temporary drive C: that holds a
// probe's images.
struct ProbePc {
  TempDir drive{"probe"};
  std::unique_ptr<Harness> h;

  explicit ProbePc(const Probe& p, const std::function<void(PcConfig&, const fs::path&)>& setup = {}) {
    CopyImages(p, drive.path());
    dos::ExeSpec shell_exe;
    shell_exe.program = shell::kProgramName;
    EXPECT_TRUE(dos::WriteExecutable(drive / "COMMAND.COM", shell_exe));
    PcConfig cfg;
    cfg.cpu = p.cpu;
    cfg.drives['C'] = DriveConfig{drive.path()};
    shell::AddToCatalog(cfg.programs);
    if (setup) setup(cfg, drive.path());
    h = std::make_unique<Harness>(cfg);
    h->Boot();
  }
  void Type(const std::string& line) {
    EXPECT_TRUE(h->Type(line + "<Enter>")) << h->error();
    EXPECT_EQ(h->state(), GuestState::Idle) << h->fault();
  }
  std::string Run(const Probe& p) {
    for (const char* c : p.commands) Type(c);
    return WithoutCr(Slurp(drive / "OUT.TXT"));
  }
  // The screen as rows of characters and attributes.
  std::vector<std::string> Grid() {
    std::vector<std::string> rows;
    for (int row = 0; row < h->Rows(); ++row) {
      std::string line = h->Row(row);
      for (int col = 0; col < h->Columns(); ++col) line += char(h->Attribute(row, col));
      rows.push_back(line);
    }
    return rows;
  }
};

std::string RunInPc(const Probe& p) { return ProbePc(p).Run(p); }

std::string RunInDosbox(const Probe& p) {
  const TempDir dir{"probe_dosbox"};
  const fs::path c = dir / "c";
  fs::create_directories(c);
  CopyImages(p, c);
  std::string cmd = "HOME='" + dir.path().string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" +
                    std::string(X86_DOSBOX) + "' -c 'mount c " + c.string() + "' -c 'c:'";
  for (const char* command : p.commands) cmd += std::string(" -c '") + command + "'";
  cmd += " -c exit > '" + (dir / "dosbox.log").string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return WithoutCr(Slurp(c / "OUT.TXT"));
}

std::string Expected(const Probe& p) { return Slurp(fs::path(X86_PROBE_SRC) / (std::string(p.name) + ".txt")); }

TEST(Probes, RunInThePcAsExpected) {
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.name);
    const std::string want = Expected(p);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(RunInPc(p), want);
  }
}

TEST(Probes, DosboxPrintsTheSameLines) {
  if (!fs::exists(X86_DOSBOX)) GTEST_SKIP() << "dosbox is not installed";
  for (const Probe& p : kProbes) {
    if (!p.dosbox) continue;
    SCOPED_TRACE(p.name);
    EXPECT_EQ(RunInDosbox(p), Expected(p));
  }
}

}  // namespace
}  // namespace pc::cpu

namespace pc::cpu {
namespace {

const Probe& TsrProbe() { return kProbes[std::size(kProbes) - 1]; }
const Probe kPollProbe{"poll", {"POLL.COM"}, {}};

// A program that waits for its key by polling, and does nothing else, is
// idle for the harness (its checks wait for the next event instead of
// spinning through the budget) and ends on the key; the screen shows
// exactly its lines, grey on black.
TEST(Probes, AProgramPollingForAKeyWaitsUntilTheKey) {
  for (const char* mode : {"W", "K"}) {
    SCOPED_TRACE(mode);
    ProbePc pc(kPollProbe);
    pc.h->type_budget_ms = 2000;  // a loop that spun would use this up
    pc.Type(std::string("POLL ") + mode);
    const uint32_t waited_from = pc.h->Ticks();
    EXPECT_TRUE(pc.h->Type("k"));
    EXPECT_EQ(pc.h->state(), GuestState::Idle);
    EXPECT_LT(pc.h->Ticks() - waited_from, 3u);
    const std::vector<std::string> grid = pc.Grid();
    std::vector<std::string> want = {"", std::string("C:\\>POLL ") + mode, "WAITING", "KEY k", "", "C:\\>"};
    for (size_t row = 0; row < want.size(); ++row) {
      std::string line = want[row];
      line.resize(size_t(pc.h->Columns()), ' ');
      line += std::string(size_t(pc.h->Columns()), char(0x07));
      EXPECT_EQ(grid[row], line) << "row " << row;
    }
  }
}

TEST(Probes, TheCommandInterpreterKeepsWorkingOverTheResidentProbe) {
  ProbePc pc(TsrProbe());
  pc.Type("TSR");
  pc.Type("ECHO x");  // typed through the resident INT 16h hook
  pc.Type("TSRCHK");
  std::vector<std::string> rows;
  for (int row = 1; row <= 11; ++row) {
    std::string text = pc.h->Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"C:\\>TSR", "RESIDENT", "", "C:\\>ECHO X", "X", "", "C:\\>TSRCHK",
                                            "HOOKED", "TICKING", "CALLED", "KEY X"}));
}

// A native program that waits for its key by polling the status, each
// check passing through the resident probe's x86 hook (which counts the
// calls in its memory), is idle for the harness as without the hook.
TEST(Probes, ANativeProgramPollingThroughTheResidentHookWaitsUntilTheKey) {
  struct Poller : dos::NativeProgram {
    uint8_t* key;
    explicit Poller(uint8_t* k) : key(k) {}
    int Main(dos::ProgramContext& ctx) override {
      Regs q = ctx.regs;
      do {
        q = ctx.regs;
        q.ax = 0x0100;
        ctx.machine.Int(0x16, q);
      } while (q.zf());
      q = ctx.regs;
      q.ax = 0;
      ctx.machine.Int(0x16, q);
      *key = q.al();
      return 0;
    }
  };
  uint8_t key = 0;
  ProbePc pc(TsrProbe(), [&key](PcConfig& cfg, const fs::path& drive) {
    cfg.programs.Add("NPOLL", [&key] { return std::make_shared<Poller>(&key); });
    dos::ExeSpec exe;
    exe.program = "NPOLL";
    EXPECT_TRUE(dos::WriteExecutable(drive / "NPOLL.EXE", exe));
  });
  pc.Type("TSR>NUL");
  pc.h->type_budget_ms = 2000;  // a loop that spun would use this up
  pc.Type("NPOLL");
  EXPECT_EQ(key, 0);
  pc.Type("k");
  EXPECT_EQ(key, 'k');
}

TEST(Probes, AManualClockRunIsTheSameEveryTime) {
  std::vector<std::string> screens[2];
  uint32_t ticks[2] = {};
  for (int i = 0; i < 2; ++i) {
    ProbePc pc(TsrProbe());
    pc.Type("TSR");
    pc.Type("TSRCHK");
    screens[i] = pc.Grid();
    ticks[i] = pc.h->Ticks();
  }
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_EQ(ticks[0], ticks[1]);
  EXPECT_GT(ticks[0], 3u);
}

}  // namespace
}  // namespace pc::cpu
