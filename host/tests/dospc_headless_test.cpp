// dospc headless: the command line's errors and exit statuses, and the
// screen files it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/tests/dospc_run_util.h"
#include "pc/program/exe_image.h"

namespace {

using dospc_test::Quote;
using dospc_test::RunDospc;
using dospc_test::Slurp;
using dospc_test::TempDir;

// Each test builds a shell command line, lets RunDospc run it to its end, and judges the exit
// status, the caught output and the files left in the test's temporary folder. That folder usually
// doubles as the PC's C: drive, so what a test puts there first, such as a COMMAND.COM, is what
// the PC finds. Screen files are read back with Slurp and split by Lines. Tests that type DOS
// commands and need their answers are skipped in builds without the command interpreter.
const std::string kDospc = DOSPC_BINARY;

// A closing newline adds no empty row: "a\nb\n" and "a\nb" both give two rows, while blank rows in
// between are kept. Without a further newline, nl - at is a huge count, which substr cuts to the
// end of the string.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  size_t at = 0;
  while (at < s.size()) {
    const size_t nl = s.find('\n', at);
    v.push_back(s.substr(at, nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return v;
}

// Counts the bytes that do not have the form 10xxxxxx, the continuation bytes of UTF-8. A
// line-drawing character stored as E2 94 80 thus counts once, so the result can be compared with
// screen columns where size() could not.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

TEST(DospcHeadless, BadInputIsOneLineAndStatus2) {
  TempDir dir;
  // A valid drive, so that in the key cases the key script is the only thing wrong.
  const std::string drive = " --drive C=" + Quote(dir.path().string());
  struct Case {
    std::string args, error_has;
  };
  const std::vector<Case> cases = {
      {"--frobnicate", "unknown option --frobnicate"},
      {"--headless --rows 43 --adapter mda", "--rows 43 needs an EGA or VGA"},
      {"--headless --drive C=" + Quote((dir / "missing").string()), "does not exist"},
      {"--headless" + drive + " --keys " + Quote("dir<Frob>"), "\"Frob\""},
      {"--headless" + drive + " --keys-file " + Quote((dir / "none.keys").string()), "key file"},
  };
  for (const Case& c : cases) {
    const auto r = RunDospc(kDospc + " " + c.args, dir);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.error_has), std::string::npos) << c.args << ": " << r.err;
    // The message has to be a single line, so a usage text printed after it would fail here.
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

TEST(DospcHeadless, HelpAndVersion) {
  TempDir dir;
  auto r = RunDospc(kDospc + " --help", dir);
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--drive", "--adapter", "--rows", "--keys-file", "--until-idle",
                          "--max-seconds", "--screen-out", "--attrs-out", "Ctrl+]"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
  r = RunDospc(kDospc + " --version", dir);
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("dospc ", 0), 0u);
}

TEST(DospcHeadless, ScreenFilesAreScreenWideAndTheSameEveryRun) {
  TempDir dir;
  struct Case {
    std::string args;
    size_t cols, rows;
  };
  const std::vector<Case> cases = {
      {"", 80, 25},
      {"--adapter vga --rows 50", 80, 50},
      {"--adapter ega --rows 43", 80, 43},
      {"--adapter mda", 80, 25},
  };
  for (const Case& c : cases) {
    std::string first_screen, first_attrs;
    for (int run = 0; run < 2; ++run) {
      // Both runs write to the same two paths, so the first run's contents are kept in strings
      // before the second run replaces them.
      const auto screen = dir / "screen.txt", attrs = dir / "attrs.txt";
      const auto r = RunDospc(kDospc + " --headless --until-idle --drive C=" + Quote(dir.path().string()) +
                             " " + c.args + " --keys " + Quote("ver<Enter>") + " --screen-out " +
                             Quote(screen.string()) + " --attrs-out " + Quote(attrs.string()),
                         dir);
      ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
      const std::string s = Slurp(screen), a = Slurp(attrs);
      const auto rows = Lines(s), attr_rows = Lines(a);
      // These stop the test on a wrong row count, because the loop below indexes both lists up to
      // c.rows.
      ASSERT_EQ(rows.size(), c.rows) << c.args;
      ASSERT_EQ(attr_rows.size(), c.rows) << c.args;
      for (size_t i = 0; i < c.rows; ++i) {
        EXPECT_EQ(CodePoints(rows[i]), c.cols) << c.args << " row " << i;
        // Each cell's attribute is two hex digits with no separator, so 80 columns give 160
        // characters.
        EXPECT_EQ(attr_rows[i].size(), c.cols * 2) << c.args << " row " << i;
        EXPECT_EQ(attr_rows[i].find_first_not_of("0123456789ABCDEF"), std::string::npos);
      }
      if (run == 0) {
        first_screen = s;
        first_attrs = a;
      } else {
        EXPECT_EQ(s, first_screen) << c.args;
        EXPECT_EQ(a, first_attrs) << c.args;
      }
    }
  }
}

TEST(DospcHeadless, VerShowsTheVersionAndANewPromptTheSameEveryRun) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  std::string first;
  // Twice with the manual clock (the same screen both times), once with the real one.
  for (int run = 0; run < 3; ++run) {
    const auto screen = dir / "s.txt";
    // (--max-seconds only bounds the real-clock run should it never settle.)
    const std::string clock = run < 2 ? "manual" : "real --max-seconds 30";
    // The quotes around the key script keep sh from reading <Enter> as redirections.
    const auto r = RunDospc(kDospc + " --headless --clock " + clock + " --drive C=" +
                                Quote(dir.path().string()) + " --keys \"VER<Enter>\" --until-idle --screen-out " +
                                Quote(screen.string()),
                            dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string s = Slurp(screen);
    const size_t ver = s.find("DOS Version 6.22");
    ASSERT_NE(ver, std::string::npos) << s;
    // The search starts at the version text, so the prompt on which VER was typed does not count.
    EXPECT_NE(s.find("C:\\>", ver), std::string::npos) << "no prompt after the version:\n" << s;
    if (run == 0) {
      first = s;
    } else if (run == 1) {
      // Only the second manual-clock run is compared; the real-clock run just has to show the
      // version and a prompt.
      EXPECT_EQ(s, first);
    }
  }
}

TEST(DospcHeadless, MaxSecondsEndsARunThatWouldGoOn) {
  TempDir dir;
  const auto r = RunDospc(kDospc + " --headless --max-seconds 2 --drive C=" + Quote(dir.path().string()),
                     dir);
  EXPECT_EQ(r.status, 0) << r.err;
}

// Headless runs end once the PC waits for keys without being told, and a
// key file's line breaks only lay the script out (Enter is <Enter>).
TEST(DospcHeadless, EndsWhenIdleByDefaultAndKeyFileLineBreaksAreNoKeys) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  {
    std::ofstream keys(dir / "k.keys");
    // One break splits VER from its Enter and a CR LF ends the file, so both kinds of line break
    // are covered.
    keys << "VER\n<Enter>\r\n";
  }
  const auto screen = dir / "s.txt";
  const auto r = RunDospc(kDospc + " --headless --drive C=" + Quote(dir.path().string()) +
                              " --keys-file " + Quote((dir / "k.keys").string()) + " --screen-out " +
                              Quote(screen.string()),
                          dir);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> prompts;
  for (const std::string& line : Lines(Slurp(screen)))
    if (line.rfind("C:\\>", 0) == 0) prompts.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  // A line break taken as Enter would leave an additional empty prompt in this list.
  EXPECT_EQ(prompts, (std::vector<std::string>{"C:\\>VER", "C:\\>"}));
}

// --printer: what goes to PRN lands in the folder, created when needed.
TEST(DospcHeadless, PrinterFolderReceivesWhatIsPrinted) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  const auto paper = dir / "paper";
  // Inside single quotes, >PRN reaches the PC as typed, where the command interpreter does the
  // redirection instead of sh.
  const auto r = RunDospc(kDospc + " --headless --drive C=" + Quote(dir.path().string()) + " --printer " +
                              Quote(paper.string()) + " --keys 'ECHO to the printer>PRN<Enter>'",
                          dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(paper / "PRN.TXT"), "to the printer\r\n");
}

TEST(DospcInATerminal, ADumbTerminalIsRefusedNamingHeadless) {
  TempDir dir;
  // The assignment before the command sets TERM for that one run; an empty value must be refused
  // just like "dumb".
  for (const char* term : {"TERM=dumb", "TERM="}) {
    const auto r = RunDospc(std::string(term) + " " + kDospc + " --drive C=" + Quote(dir.path().string()), dir);
    // Status 1 sets this refusal apart from the status 2 of a bad command line.
    EXPECT_EQ(r.status, 1) << term;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << term << ": " << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
