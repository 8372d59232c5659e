// HLPCOMP.EXE in the PC model, started from the DOS prompt: the same help
// file as the host tool, the warning pause reading one key, a power-off
// while it waits, a full disk, and names that are the input under another
// spelling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "helpc/program.h"
#include "pc/harness/harness.h"
#include "pc/tests/dos_test_support.h"
#include "pc/program/exe_image.h"
#include "shell/program.h"

namespace helpc {
namespace {

namespace fs = std::filesystem;
using pc::dos::testing::ReadFile;
using pc::dos::testing::TempDir;
using pc::dos::testing::WriteFile;

const std::string kPause = "Press any key to continue, <Esc> to quit";

// Nine cross-references open across a line end: nine warnings, one pause.
std::string NineWarnings() {
  std::string s = "!TOPIC 1 One\r\n!NOWRAP\r\n";
  for (int i = 0; i < 9; ++i) s += "\x04" "1\x05open\r\nclose\x05\r\n";
  return s;
}

class HlpcompInThePc : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"pc", "host"}) {
      fs::create_directories(dir.path() / d / "SUB");
      for (const char* f : {"HELPDEMO.TXT", "HELPDEM2.TXT"})
        fs::copy_file(fs::path(HELPC_SAMPLES) / f, dir.path() / d / f);
    }
    WriteFile(pc_drive() / "PAUSE.TXT", NineWarnings());
    cfg.drives['C'] = pc::DriveConfig{pc_drive()};
    shell::AddToCatalog(cfg.programs);
    AddToCatalog(cfg.programs);
    for (const auto& [file, program] : {std::pair{"COMMAND.COM", "COMMAND"}, {"HLPCOMP.EXE", "HLPCOMP"}}) {
      pc::dos::ExeSpec exe;
      exe.program = program;
      exe.extra_paragraphs = kHlpcompExtraParagraphs;
      ASSERT_TRUE(pc::dos::WriteExecutable(pc_drive() / file, exe));
    }
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
  }

  fs::path pc_drive() const { return dir.path() / "pc"; }
  // The row the cursor is on, without trailing blanks.
  std::string CursorRow() {
    std::string row = h->Row(h->Cursor().row);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  // True when the last program ended with exit code 1 or more.
  bool LastRunFailed() {
    EXPECT_TRUE(h->Type("IF ERRORLEVEL 1 ECHO FAILED<Enter>"));
    return h->Text().find("\nFAILED\n") != std::string::npos;
  }

  TempDir dir;
  pc::PcConfig cfg;
  std::unique_ptr<pc::Harness> h;
};

TEST_F(HlpcompInThePc, SameFileInThePcModelAndOnTheHost) {
  const std::string cmd =
      "cd '" + (dir.path() / "host").string() + "' && '" HLPCOMP_EXE "' /Q HELPDEMO > out.txt 2>&1 < /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(h->Type("HLPCOMP /Q HELPDEMO<Enter>"));
  ASSERT_EQ(h->state(), pc::GuestState::Idle) << h->fault();
  const std::string from_pc = ReadFile(pc_drive() / "HELPDEMO.HLP");
  ASSERT_FALSE(from_pc.empty()) << h->Text();
  EXPECT_EQ(from_pc, ReadFile(dir.path() / "host" / "HELPDEMO.HLP"));
}

TEST_F(HlpcompInThePc, ThePauseTakesOneKeyWithoutEnter) {
  ASSERT_TRUE(h->Type("HLPCOMP PAUSE<Enter>"));
  EXPECT_EQ(CursorRow(), kPause);
  EXPECT_EQ(h->Cursor().column, int(kPause.size()));
  ASSERT_TRUE(h->Type("x"));  // no Enter: the run goes on at once
  EXPECT_NE(h->Text().find("compression factor"), std::string::npos) << h->Text();
  EXPECT_EQ(CursorRow(), "C:\\>");
  EXPECT_FALSE(LastRunFailed());
  EXPECT_TRUE(fs::exists(pc_drive() / "PAUSE.HLP"));
}

TEST_F(HlpcompInThePc, EscAtThePauseDeletesTheOutputAndFails) {
  ASSERT_TRUE(h->Type("HLPCOMP PAUSE<Enter>"));
  ASSERT_EQ(CursorRow(), kPause);
  ASSERT_TRUE(h->Type("<Esc>"));
  EXPECT_EQ(h->Text().find("compression factor"), std::string::npos) << h->Text();
  EXPECT_EQ(CursorRow(), "C:\\>");
  EXPECT_TRUE(LastRunFailed());
  EXPECT_FALSE(fs::exists(pc_drive() / "PAUSE.HLP"));
}

TEST_F(HlpcompInThePc, PowerOffWhileThePauseWaitsEndsThePcOnly) {
  ASSERT_TRUE(h->Type("HLPCOMP PAUSE<Enter>"));
  ASSERT_EQ(CursorRow(), kPause);  // the source and the output are open
  h->PowerOff();
  EXPECT_EQ(h->state(), pc::GuestState::Off);
  EXPECT_EQ(h->fault(), "");
}

// A drive too small for the help file: a write fails with the DOS error of
// a full disk, the compiler says so and fails, and its source is untouched.
TEST_F(HlpcompInThePc, AFullDiskIsAnErrorWritingTheOutput) {
  h.reset();
  uint64_t used = 0;
  for (const auto& e : fs::recursive_directory_iterator(pc_drive()))
    if (e.is_regular_file()) used += e.file_size();
  cfg.drives['C'].size_limit = used + 512;
  h = std::make_unique<pc::Harness>(cfg);
  h->Boot();
  const std::string source = ReadFile(pc_drive() / "HELPDEMO.TXT");
  ASSERT_TRUE(h->Type("HLPCOMP HELPDEMO<Enter>"));
  EXPECT_NE(h->Text().find("\nError writing to C:\\HELPDEMO.HLP\n"), std::string::npos) << h->Text();
  EXPECT_EQ(h->Text().find("compression factor"), std::string::npos) << h->Text();
  EXPECT_TRUE(LastRunFailed());
  EXPECT_EQ(ReadFile(pc_drive() / "HELPDEMO.TXT"), source);
}

TEST_F(HlpcompInThePc, AnotherSpellingOfTheInputIsRefused) {
  const std::string source = ReadFile(pc_drive() / "HELPDEMO.TXT");
  for (const char* out : {".\\HELPDEMO.TXT", "SUB\\..\\helpdemo.txt", "C:\\HELPDEMO.TXT"}) {
    SCOPED_TRACE(out);
    ASSERT_TRUE(h->Type(std::string("HLPCOMP HELPDEMO ") + out + "<Enter>"));
    EXPECT_NE(h->Text().find("Input and output filenames must differ"), std::string::npos) << h->Text();
    EXPECT_TRUE(LastRunFailed());
    EXPECT_EQ(ReadFile(pc_drive() / "HELPDEMO.TXT"), source);
    ASSERT_TRUE(h->Type("CLS<Enter>"));
  }
}

}  // namespace
}  // namespace helpc
