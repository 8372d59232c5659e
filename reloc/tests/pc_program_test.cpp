// QUIBEX.EXE and QUIBEX-K.EXE started in the PC model: the same runs give
// the same output and the same files as the logic on its own (and so as
// the host tools).
#include <gtest/gtest.h>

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
    // The same text, with the line ends a DOS console gets.
    std::string dos_text;
    for (char ch : io.stdout_text) {
      if (ch == '\n') dos_text.push_back('\r');
      dos_text.push_back(ch);
    }
    EXPECT_EQ(screen, dos_text);
    EXPECT_EQ(ReadFile((drive.path() / "PROG.EXE").string()), io.Get("PROG.EXE"));
    EXPECT_EQ(std::filesystem::exists(drive.path() / "PROG.BAK"), io.Has("PROG.BAK"));
  }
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
