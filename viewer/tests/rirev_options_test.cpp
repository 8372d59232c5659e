// RIREV's command line on its own: words, options, values and refusals.
#include <gtest/gtest.h>

#include "viewer/rirev_options.h"

namespace viewer {
namespace {

// Command tail passed to the parser, and the full text of the refusal it must give; the match is
// exact, not a search within the message.
struct Refusal {
  const char* tail;
  const char* message;
};

TEST(RirevOptions, RefusalsNameTheirCause) {
  const Refusal cases[] = {
      {"/X", "Invalid parameter: /X"},
      {"/BN", "Invalid parameter: /BN"},
      {"-NB", "Invalid parameter: -NB"},
      {"A B", "Too many help files specified: B"},
      {"A/", "Invalid parameter: /"},
      {"/H", "No help height specified"},
      {"/H 30", "Invalid help height: 30"},
      {"/H 1x", "Invalid help height: 1x"},
      {"/L", "No hot key specified"},
      {"/L 08G4", "Invalid hot key specified"},
      {"/I $", "Invalid hot key specified"},
      {"/P 123456", "Invalid hot key specified"},
      {"/S", "No swap path specified"},
      {"/E   ", "No program to execute specified"},
      {"/L 013C", "Hot key conflict"},
      {"/I 0844 /P 0444", "Hot key conflict"},
  };
  // Each case gets its own RirevSettings, so a hot key set by one tail cannot clash with the next.
  // The conflicts come from the low byte alone: 0844 and 0444 share 44h, and 013C shares 3Ch with
  // the default previous key 023C.
  for (const Refusal& c : cases) {
    RirevSettings s;
    const ParseResult r = ParseCommandLine(c.tail, 25, s);
    EXPECT_FALSE(r.ok) << c.tail;
    EXPECT_EQ(r.message, c.message) << c.tail;
  }
}

TEST(RirevOptions, ValuesAndJoinedOptions) {
  RirevSettings s;
  // The slash ends the file name without a blank, so "helpdemo/b/n" is one name and two options.
  // Lower case, a leading "-" and a "$" before the hex digits are accepted too.
  ASSERT_TRUE(ParseCommandLine(" helpdemo/b/n /h 25 /L $0844 /i 3E /S C:\\TMP -d/m", 25, s).ok);
  EXPECT_EQ(s.help_file, "HELPDEMO.HLP");
  EXPECT_TRUE(s.black_white);
  EXPECT_FALSE(s.swapping);
  EXPECT_EQ(s.help_height, 25);
  EXPECT_EQ(s.lookup_key, 0x0844);
  EXPECT_EQ(s.index_key, 0x003E);
  // No /P was given, so the default stays.
  EXPECT_EQ(s.previous_key, 0x023C);
  EXPECT_EQ(s.swap_path, "C:\\TMP\\");
  EXPECT_FALSE(s.ems_allowed);
  EXPECT_FALSE(s.swap_message);
  EXPECT_FALSE(s.exec_mode);

  RirevSettings d;
  ASSERT_TRUE(ParseCommandLine("", 25, d).ok);
  EXPECT_EQ(d.help_file, "BWRK.HLP");
  EXPECT_EQ(d.help_height, 12);
  EXPECT_TRUE(d.swapping);
}

TEST(RirevOptions, ExecTakesTheRestOfTheLine) {
  RirevSettings s;
  ASSERT_TRUE(ParseCommandLine("/N /E COMMAND /C DIR /W ", 25, s).ok);
  EXPECT_TRUE(s.exec_mode);
  EXPECT_FALSE(s.swapping);
  EXPECT_EQ(s.exec_line, "COMMAND /C DIR /W");
  RirevSettings l;
  // An overlong line is not refused: of the 200 characters, kMaxExecLine are kept.
  ASSERT_TRUE(ParseCommandLine("/E " + std::string(200, 'X'), 25, l).ok);
  EXPECT_EQ(l.exec_line.size(), kMaxExecLine);
}

TEST(RirevOptions, HelpFileNames) {
  EXPECT_EQ(CompleteHelpName("c:\\help\\keylo"), "C:\\HELP\\KEYLO.HLP");
  EXPECT_EQ(CompleteHelpName("my.txt"), "MY.TXT");
  // The dot in "dir.x" belongs to a directory, so the name still gets its extension.
  EXPECT_EQ(CompleteHelpName("..\\dir.x\\name"), "..\\DIR.X\\NAME.HLP");
  RirevSettings s;
  // The limit counts the added ".HLP": 75 + 4 = 79 fits, 76 + 4 = 80 is refused.
  EXPECT_TRUE(ParseCommandLine(std::string(75, 'A'), 25, s).ok);
  EXPECT_EQ(s.help_file.size(), 79u);
  RirevSettings t;
  EXPECT_FALSE(ParseCommandLine(std::string(76, 'A'), 25, t).ok);
}

// The high byte holds shift bits, the low byte a scan code: 0Dh is 8 (Alt) + 4 (Ctrl) + 1 (Right
// Shift), and 1Eh is A.
TEST(RirevOptions, HotKeyNames) {
  EXPECT_EQ(HotKeyName(0x023B), "<Left Shift><F1>");
  EXPECT_EQ(HotKeyName(0x0844), "<Alt><F10>");
  EXPECT_EQ(HotKeyName(0x0D1E), "<Alt><Ctrl><Right Shift><A>");
  EXPECT_EQ(HotKeyName(0x0058), "<F12>");
}

}  // namespace
}  // namespace viewer
