// QUIBEX.EXE and QUIBEX-K.EXE started in the PC model: the same runs give
// the same output and the same files as the logic on its own (and so as
// the host tools).
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/program/exe_image.h"
#include "pc/tests/dos_test_support.h"
#include "reloc/command_line.h"
#include "reloc/program.h"
#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

using pc::dos::testing::DosFixture;

class QuibexInThePc : public DosFixture {
 protected:
  void SetUp() override {
    RELOC_REQUIRE_FASM();
    exe = Segments(2, 3);
    ASSERT_FALSE(exe.empty());
    AddToCatalog(config.programs);
    for (const auto& [file, program] : {std::pair{"QUIBEX.EXE", kQuibexProgram}, {"QUIBEX-K.EXE", kQuibexKeepProgram}}) {
      ASSERT_TRUE(pc::dos::WriteProgramImage(config.programs, program, drive.path() / file));
    }
    WriteFile((drive.path() / "PROG.EXE").string(), exe);
  }

  // Starts `file` with `tail` at the DOS level; the exit code comes back.
  int Start(const std::string& file, const std::string& tail) {
    pc::dos::RunResult result;
    result.exit_code = 0xFF;
    Run([&](pc::Machine&, pc::dos::Dos& d) { result = d.StartProgram(file, tail); });
    return result.error == pc::dos::DosError::None ? result.exit_code : -1;
  }

  Bytes exe;
};

namespace fs = std::filesystem;

// Text as a DOS console gets it: CR before every LF.
std::string DosText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  return out;
}

// The bytes of the regular files in a folder (what a drive's size limit counts).
uint64_t UsedBytes(const fs::path& dir) {
  uint64_t used = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) used += e.file_size();
  return used;
}

size_t OpenDescriptors() {
  return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(QuibexInThePc, SameOutputAndFilesAsTheLogic) {
  struct Case {
    const char* file;
    Build build;
    std::string tail;
  };
  const Case cases[] = {
      {"QUIBEX.EXE", Build::Ignore, "PROG 1000"},
      {"QUIBEX-K.EXE", Build::Keep, "prog.exe  0 xyz"},
      {"QUIBEX.EXE", Build::Ignore, "MISSING"},
      {"QUIBEX.EXE", Build::Ignore, "PROG 1 2 3 4 5 6 7 8 9 A B C D E F 10 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Stop();
    screen.clear();
    std::filesystem::remove(drive.path() / "PROG.BAK");
    WriteFile((drive.path() / "PROG.EXE").string(), exe);
    const int code = Start(c.file, c.tail);

    MemFileApi io;
    io.Put("PROG.EXE", exe);
    EXPECT_EQ(code, RunQuibex(c.build, io, CommandTailArgs(c.tail)));
    EXPECT_EQ(screen, DosText(io.stdout_text));
    EXPECT_EQ(ReadFile((drive.path() / "PROG.EXE").string()), io.Get("PROG.EXE"));
    EXPECT_EQ(std::filesystem::exists(drive.path() / "PROG.BAK"), io.Has("PROG.BAK"));
  }
}

// The probe takes a block behind its image only where its own memory holds
// one: started where a rewritten copy ran before, it finds the copy's block
// left in memory behind its image and leaves it alone.
TEST_F(QuibexInThePc, TheProbeTakesNoBlockAnEarlierProgramLeftBehind) {
  const Bytes probe = Assemble("probe.asm");
  ASSERT_FALSE(probe.empty());
  WriteFile((drive.path() / "PROBE.EXE").string(), probe);
  WriteFile((drive.path() / "P2.EXE").string(), probe);
  int rewrite = -1, copy = -1, original = -1;
  std::string copy_screen;
  Run([&](pc::Machine&, pc::dos::Dos& d) {
    rewrite = d.StartProgram("QUIBEX.EXE", "P2").exit_code;
    screen.clear();
    copy = d.StartProgram("P2.EXE", "").exit_code;
    copy_screen = screen;
    screen.clear();
    original = d.StartProgram("PROBE.EXE", "").exit_code;
  });
  EXPECT_EQ(rewrite, 0);
  EXPECT_EQ(copy, 0);
  EXPECT_NE(copy_screen.find("BLOCK L=0010 S=0002\r\n"), std::string::npos) << copy_screen;
  EXPECT_EQ(original, 1);
  EXPECT_EQ(screen, "BEFORE RRR\r\nNO BLOCK");
}

// A drive too small for the new file: the write fails with the DOS error
// of a full disk, the run says so and fails, and the input is still there
// under its own name.
TEST_F(QuibexInThePc, AFullDiskFailsTheRunAndLeavesTheInputInPlace) {
  const Bytes big = Segments(2, 3, 20000);
  WriteFile((drive.path() / "PROG.EXE").string(), big);
  config.drives['C'].size_limit = UsedBytes(drive.path()) + big.size() / 2;
  for (const char* file : {"QUIBEX.EXE", "QUIBEX-K.EXE"}) {
    SCOPED_TRACE(file);
    Stop();
    screen.clear();
    fs::remove(drive.path() / "PROG.EX$");
    EXPECT_EQ(Start(file, "PROG"), 1);
    EXPECT_TRUE(EndsWith(screen, DosText(Fails("Output file write error")))) << screen;
    EXPECT_EQ(ReadFile((drive.path() / "PROG.EXE").string()), big);
    EXPECT_FALSE(fs::exists(drive.path() / "PROG.BAK"));
  }
}

// A power-off while QUIBEX holds the input and the new file open (stopped
// in its second write to a file): the PC ends without a fault, the host
// keeps no descriptor of them, and the input is as it was.
TEST_F(QuibexInThePc, PowerOffWithItsFilesOpenEndsThePcOnly) {
  const size_t descriptors = OpenDescriptors();
  int writes = 0;
  bool stopped = false;
  Run([&](pc::Machine& m, pc::dos::Dos& d) {
    const pc::FarPtr dos = m.Vector(0x21), hook{0xF000, 0xC010};
    handles.push_back(m.Register(hook, "test", "INT 21h stop in a file write", [&, dos](pc::Regs& r) {
      if (r.ah() == 0x40 && r.bx >= 5 && ++writes == 2) {
        stopped = true;
        for (;;) m.WaitForEvent();  // idle until the power goes
      }
      return pc::Exit::JumpTo(dos);
    }));
    m.SetVector(0x21, hook);
    d.StartProgram("QUIBEX.EXE", "PROG");
  });
  ASSERT_TRUE(stopped) << screen;
  EXPECT_TRUE(fs::exists(drive.path() / "PROG.EX$"));
  pc->machine().PowerOff();
  EXPECT_EQ(pc->machine().state(), pc::GuestState::Off);
  EXPECT_EQ(pc->machine().fault(), "");
  Stop();
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(ReadFile((drive.path() / "PROG.EXE").string()), exe);
  EXPECT_FALSE(fs::exists(drive.path() / "PROG.BAK"));
}

TEST_F(QuibexInThePc, AsksForTheNameWithoutArguments) {
  pc::dos::RunResult result;
  Run([&](pc::Machine&, pc::dos::Dos& d) { result = d.StartProgram("QUIBEX-K.EXE", ""); });
  EXPECT_NE(screen.find("\nEnter file name: "), std::string::npos) << screen;
  TypeText("prog\r");
  EXPECT_EQ(result.exit_code, 0) << screen;
  EXPECT_EQ(ReadFile((drive.path() / "PROG.BAK").string()), exe);
  EXPECT_NE(screen.find("6 relocation entries copied\r\n0 relocation entries in base table\r\n"), std::string::npos) << screen;
}

}  // namespace
}  // namespace reloc::testing
