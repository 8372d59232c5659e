// Capture and Print as a person uses them from the main menu at the
// prompt: the screen under the pop-up written as lines of 80 characters,
// the console and a full drive refused; a file queued with the print
// spooler, and the spooler's refusals.
#include <gtest/gtest.h>

#include <fstream>

#include "keylo/tests/keylo_screens.h"
#include "pc/dos/dos.h"
#include "pc/harness/temp_dir.h"

namespace keylo::testing {
namespace {


// The screen's rows as the capture file holds them.
Bytes AsCapture(const Grid& g) {
  Bytes b;
  for (int row = 0; row < g.rows; ++row) {
    const std::string text = g.Text(row);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0x0D);
    b.push_back(0x0A);
  }
  return b;
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(CaptureTest, TheScreenUnderTheMenuIsWrittenAsItsRows) {
  struct Case {
    const char* name;
    pc::Adapter adapter;
    int rows;  // of the screen; the capture has as many lines
  };
  const Case cases[] = {
      {"vga", pc::Adapter::Vga, 25},      {"vga 50 rows", pc::Adapter::Vga, 50},
      {"ega 43 rows", pc::Adapter::Ega, 43}, {"ega 25 rows", pc::Adapter::Ega, 25},
      {"mda", pc::Adapter::Mda, 25},
  };
  for (const Case& c : cases) {
    KeyloPc run(c.adapter, c.rows);
    run.Boot();
    for (int i = 0; i < c.rows / 10; ++i) run.Type("DIR<Enter>");
    run.Type("KEYLO<Enter>");
    const Grid under = run.Screen();
    run.Type("<Alt+`>a");
    EXPECT_EQ(run.Screen().Text(6).substr(6, 15), "File to write: ") << c.name;
    run.Type("screen.txt<Enter>");
    EXPECT_EQ(run.Screen().Text(1).substr(0, 8), "\xB3  Edit ") << c.name;
    run.Type("<Esc>");
    EXPECT_TRUE(run.Screen() == under) << c.name << "\n" << GridDiff(under, run.Screen());
    const Bytes file = run.File("SCREEN.TXT");
    EXPECT_EQ(file.size(), size_t(82 * c.rows)) << c.name;
    EXPECT_TRUE(file == AsCapture(under)) << c.name;
  }
}

class CaptureAtThePromptTest : public ::testing::Test {
 protected:
  void Start() {
    run.Boot();
    run.Type("DIR<Enter>KEYLO<Enter>");
    under = run.Screen();
  }
  void Expect(const Grid& want, const std::string& what = "") {
    const Grid got = run.Screen();
    EXPECT_TRUE(got == want) << what << "\n" << GridDiff(want, got);
  }
  KeyloPc run;
  Grid under;
};

TEST_F(CaptureAtThePromptTest, TheConsoleIsRefusedAndTheNameAskedAgain) {
  Start();
  const Grid bar = WithMenuBar(under, 9);
  run.Type("<Alt+`>a");
  Expect(WithBox(bar, " Capture Screen ", "File to write: "));
  run.Type("con<Enter>");
  Expect(WithBox(bar, "", "Cannot write screen contents to console. Press any key..."));
  run.Type("<Space>");
  Expect(WithBox(bar, " Capture Screen ", "File to write: con"));
  // A file that cannot be created.
  run.Type("NODIR\\X.TXT<Enter>");
  Expect(WithBox(bar, "", "Error writing file.. Press any key..."));
  run.Type("<Space>");
  Expect(bar);
  // Esc at the prompt ends the command.
  run.Type("a<Esc>");
  Expect(bar);
  run.Type("<Esc>");
  Expect(under);
  for (const auto& entry : fs::directory_iterator(run.drive))
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "con") << entry.path();
}

// A drive that is not ready: the critical error ends the capture with its
// message, and no question of the command interpreter's comes up.
TEST_F(CaptureAtThePromptTest, ADriveThatIsNotReadyIsAnErrorToo) {
  const fs::path a = run.drive / "A_DRIVE";
  fs::create_directory(a);
  run.config.drives['A'] = pc::DriveConfig{a, /*not_ready=*/true};
  Start();
  const Grid bar = WithMenuBar(under, 9);
  run.Type("<Alt+`>aA:X.TXT<Enter>");
  Expect(WithBox(bar, "", "Error writing file.. Press any key..."));
  run.Type("<Space>");
  Expect(bar);
  run.Type("<Esc>");
  Expect(under);
  EXPECT_TRUE(fs::is_empty(a));
}

TEST_F(CaptureAtThePromptTest, AFullDriveIsReportedOnceAndThePcGoesOn) {
  uint64_t used = 0;
  for (const auto& entry : fs::recursive_directory_iterator(run.drive))
    if (entry.is_regular_file()) used += entry.file_size();
  // Room for 12 lines of 82 bytes, not for the whole screen.
  run.config.drives['C'].size_limit = used + 1000;
  Start();
  const Grid bar = WithMenuBar(under, 9);
  run.Type("<Alt+`>a");
  run.Type("FULL.TXT<Enter>");
  Expect(WithBox(bar, "", "Error writing file.. Press any key..."));
  run.Type("<Space>");
  Expect(bar);
  run.Type("<Esc>");
  Expect(under);
  const Bytes file = run.File("FULL.TXT");
  EXPECT_LE(file.size(), 1000u);
  EXPECT_EQ(file.size() % 82, 0u);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), AsCapture(under).begin()));
  // The PC goes on working: the prompt runs a command, the menu opens again.
  run.Type("CLS<Enter>VER<Enter>");
  EXPECT_NE(run.Text().find("VER"), std::string::npos);
  const Grid now = run.Screen();
  run.Type("<Alt+`>");
  Expect(WithMenuBar(now, 9));
  run.Type("<Esc>");
  Expect(now);
}

class PrintTest : public ::testing::Test {
 protected:
  PrintTest() { run.config.spool_dir = spool; }
  void Start() {
    run.Boot();
    run.Type("CLS<Enter>KEYLO<Enter>");
    under = run.Screen();
  }
  void Expect(const Grid& want, const std::string& what = "") {
    const Grid got = run.Screen();
    EXPECT_TRUE(got == want) << what << "\n" << GridDiff(want, got);
  }
  const pc::TempDir spool_dir{"keylo_spool"};
  const fs::path spool = spool_dir.path();
  KeyloPc run;
  Grid under;
};

TEST_F(PrintTest, AFileIsQueuedUnderItsFullPathTrimmed) {
  Write(run.drive / "README.TXT", "to be printed\r\n");
  Start();
  const Grid bar = WithMenuBar(under, 10);
  run.Type("<Alt+`>p");
  Expect(WithBox(bar, " Print File ", "File to print: "));
  run.Type("<Space><Space>readme.txt<Space><Enter>");
  Expect(bar);
  EXPECT_EQ(Read(spool / "README.TXT"), "to be printed\r\n");
  // The name is the one Capture (and Read and Write) start from.
  run.Type("a");
  Expect(WithBox(WithMenuBar(under, 9), " Capture Screen ", "File to write: readme.txt"));
  run.Type("<Esc><Esc>");
  Expect(under);
}

TEST_F(PrintTest, APathLongerThanSixtyFourCharactersIsCut) {
  // C:\ and six directories of eight letters: 57 characters; FILE.TXT makes 65.
  fs::path dir = run.drive;
  std::string dos_dir;
  for (char c = 'A'; c <= 'F'; ++c) {
    dir /= std::string(8, c);
    dos_dir += std::string(8, c) + "\\";
  }
  fs::create_directories(dir);
  Write(dir / "FILE.TXT", "whole name");
  Write(dir / "FILE.TX", "cut name");
  Start();
  run.Type("CD " + dos_dir.substr(0, dos_dir.size() - 1) + "<Enter>CLS<Enter>");
  under = run.Screen();
  run.Type("<Alt+`>pFILE.TXT<Enter>");
  Expect(WithMenuBar(under, 10));
  EXPECT_EQ(Read(spool / "FILE.TX"), "cut name");
  EXPECT_FALSE(fs::exists(spool / "FILE.TXT"));
  run.Type("<Esc>");
  Expect(under);
}

TEST_F(PrintTest, TheSpoolersRefusalsAreReported) {
  fs::create_directory(run.drive / "SUBDIR");
  Start();
  const Grid bar = WithMenuBar(under, 10);
  const Grid refused = WithBox(bar, "", "Unable to print the file. Press any key...");
  for (const char* name : {"MISSING.TXT", "NODIR\\X.TXT", "Q:\\X.TXT", "SUBDIR"}) {
    run.Type(std::string("<Alt+`>p") + name + "<Enter>");
    Expect(refused, name);
    run.Type("<Space><Esc>");
    Expect(under, name);
  }
  // A name of blanks only is no name: nothing is submitted, nothing said.
  run.Type("<Alt+`>p<Space><Space><Enter>");
  Expect(bar);
  run.Type("<Esc>");
  EXPECT_TRUE(fs::is_empty(spool));
}

TEST(PrintRefusedTest, WithoutDos3OrTheSpoolerPrintSaysWhy) {
  struct Case {
    const char* name;
    pc::DosVersion dos;
    bool spooler;
    const char* message;
  };
  const Case cases[] = {
      {"DOS 2.11", {2, 11, true}, true, "DOS 3.0 or higher is required. Press any key..."},
      {"no spooler", {3, 30, true}, false, "PRINT.COM not installed. Press any key..."},
  };
  for (const Case& c : cases) {
    KeyloPc run;
    run.config.dos = c.dos;
    run.config.spooler = c.spooler;
    run.Boot();
    run.Type("CLS<Enter>KEYLO<Enter>");
    const Grid under = run.Screen();
    run.Type("<Alt+`>p");
    const Grid want = WithBox(WithMenuBar(under, 10), "", c.message), got = run.Screen();
    EXPECT_TRUE(got == want) << c.name << "\n" << GridDiff(want, got);
    run.Type("<Space><Esc>");
    EXPECT_TRUE(run.Screen() == under) << c.name;
  }
}

}  // namespace
}  // namespace keylo::testing
