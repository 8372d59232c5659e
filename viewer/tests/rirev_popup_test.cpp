// RIREV's pop-ups through the PC model, with the program resident (/N):
// the topic for the word at the cursor, the topic shown last, the index,
// the window's place away from the cursor, the colour sets, and moving it.
#include <cmath>

#include "pc/devices/speaker.h"
#include "viewer/tests/rirev_fixture.h"

namespace viewer::testing {
namespace {

struct RirevPopupTest : RirevTest {
  void Install(const std::string& options = "HELP /N") {
    Boot();
    Type("RIREV " + options + "<Enter>");
    ASSERT_NE(h_->Text().find("Installing RIREV"), std::string::npos) << h_->Text();
  }
  // The 40 x 12 window with its top-left corner at (left, top): its frame's
  // top row and its first text row.
  std::vector<std::string> Head(int left, int top) { return Chars(left, top, left + 39, top + 1); }
  std::vector<std::string> Screen() { return Rows(1, 25); }
};

const std::vector<std::string> kAlphaHead = {
    "╒═══════════════ Alpha ════════════════╕",
    "│ Alpha text, back to Contents.        │",
};

TEST_F(RirevPopupTest, LookupShowsTheTopicOfTheWordAtTheCursorAwayFromIt) {
  Install();
  Type("ECHO Alpha");  // the cursor on the blank behind the word, row 12, left half
  const std::vector<std::string> before = Screen();
  Type("<LShift+F1>");
  // Right edge, bottom rows.
  EXPECT_EQ(Head(41, 14), kAlphaHead) << h_->Text();
  // The colour set on a colour screen: frame 71h, text 30h, title 71h,
  // the selected cross-reference 5Eh.
  EXPECT_EQ(Attrs(41, 14, 44, 15), (std::vector<std::string>{"71717171", "71303030"}));
  EXPECT_EQ(Attrs(62, 15, 64, 15), (std::vector<std::string>{"305E5E"}));
  Type("<Esc>");
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(h_->Cursor().row, 10);
  EXPECT_EQ(h_->Cursor().column, 14);
}

TEST_F(RirevPopupTest, LookupMatchesWholeNamesIgnoringCaseThenBeginnings) {
  struct Case {
    const char* word;
    const char* title_row;
  };
  const Case cases[] = {
      {"alphabet", "╒══════════════ Alphabet ══════════════╕"},
      {"ALPH", "╒═══════════════ Alpha ════════════════╕"},
      {"zet", "╒════════════════ Zeta ════════════════╕"},
  };
  for (const Case& c : cases) {
    Install();
    Type(std::string("ECHO ") + c.word + "<Left>");  // on the word's last letter
    Type("<LShift+F1>");
    EXPECT_EQ(Chars(41, 14, 80, 14)[0], c.title_row) << c.word;
    Type("<Esc>");
  }
  // A whole name wins over an earlier topic that only begins with the word.
  WriteFile("WORDS.HLP", CompileHelp("!TOPIC 1 Betamax\n!INDEX 1\nTape.\n!TOPIC 2 Beta\n!INDEX 2\nLetter.\n"));
  Install("WORDS /N");
  Type("ECHO beta<LShift+F1>");
  EXPECT_EQ(Chars(41, 14, 80, 14)[0], "╒════════════════ Beta ════════════════╕") << h_->Text();
  Type("<Esc>");
  // No name begins with the word: the index.
  Install();
  Type("ECHO Omega<LShift+F1>");
  EXPECT_EQ(Chars(41, 14, 80, 14)[0], "╒═══════════════ Topics ═══════════════╕");
}

TEST_F(RirevPopupTest, TheWindowGoesToTheCornerAwayFromTheCursor) {
  Install();
  for (int i = 0; i < 4; ++i) Type("<Enter>");
  Type("ECHO" + std::string(45, ' ') + "Beta");  // row 20, column 54
  Type("<LShift+F1>");
  EXPECT_EQ(Chars(1, 1, 40, 1)[0], "╒════════════════ Beta ════════════════╕") << h_->Text();
  Type("<Esc>");
  // The previous pop-up keeps that place and shows the topic left last.
  Type("<LShift+F2>");
  EXPECT_EQ(Chars(1, 1, 40, 1)[0], "╒════════════════ Beta ════════════════╕") << h_->Text();
  Type("<Esc>");
}

TEST_F(RirevPopupTest, ReferencesAreFollowedAndAltF1GoesBack) {
  Install();
  Type("ECHO Contents<LShift+F1>");
  EXPECT_EQ(Chars(41, 14, 80, 14)[0], "╒══════════════ Contents ══════════════╕");
  Type("<Enter>");  // the first cross-reference: Alpha
  EXPECT_EQ(Head(41, 14), kAlphaHead);
  Type("<Alt+F1>");
  EXPECT_EQ(Chars(41, 14, 80, 14)[0], "╒══════════════ Contents ══════════════╕");
  Type("<Esc>");
}

TEST_F(RirevPopupTest, IndexPicksATopic) {
  Install();
  Type("<LShift+F3>");
  EXPECT_EQ(Chars(41, 14, 80, 14)[0], "╒═══════════════ Topics ═══════════════╕") << h_->Text();
  // Four columns of names with a blank at least between them.
  EXPECT_EQ(Chars(41, 15, 80, 16), (std::vector<std::string>{"│ Contents Beta     Alpha    Alphabet  │",
                                                            "│ Zeta                                 │"}));
  Type("<Right><Right><Enter>");
  EXPECT_EQ(Head(41, 14), kAlphaHead) << h_->Text();
  Type("<Esc>");
}

TEST_F(RirevPopupTest, F5MovesTheWindowWithTheArrowKeys) {
  Install();
  Type("ECHO Alpha<LShift+F1><F5>");
  EXPECT_EQ(Chars(41, 14, 80, 14)[0], "╒═════ ←↑↓→ to move, ◄┘ to accept ═════╕") << h_->Text();
  Type("<Right><Left><Left><Left><Up><Right><Enter>");  // the right edge stops the first one
  EXPECT_EQ(Head(39, 13), kAlphaHead) << h_->Text();
  Type("<Esc>");
  Type("<LShift+F2>");  // the new place is kept
  EXPECT_EQ(Head(39, 13), kAlphaHead) << h_->Text();
  Type("<Esc>");
}

TEST_F(RirevPopupTest, AfterAMoveTheTopicIsAsItWasAndAltF1GoesBackOnce) {
  Install();
  // Contents, then Beta through its second cross-reference, at its second page.
  Type("ECHO Contents<LShift+F1><Right><Enter><PgDn>");
  const std::string page2 = "│ Beta line 11" + std::string(25, ' ') + "│";
  EXPECT_EQ(Chars(41, 15, 80, 15)[0], page2) << h_->Text();
  Type("<F5><Left><Enter>");
  EXPECT_EQ(Chars(40, 15, 79, 15)[0], page2) << h_->Text();
  // The topic left before Beta, not Beta a second time.
  Type("<Alt+F1>");
  EXPECT_EQ(Chars(40, 14, 79, 14)[0], "╒══════════════ Contents ══════════════╕") << h_->Text();
  Type("<Esc>");
}

TEST_F(RirevPopupTest, ColourSetsFollowTheScreenAndTheOption) {
  Install("HELP /N /B");
  Type("ECHO Alpha<LShift+F1>");
  // Black and white: frame 07h, text 07h, title 70h, selected 70h.
  EXPECT_EQ(Attrs(41, 14, 44, 15), (std::vector<std::string>{"07070707", "07070707"}));
  EXPECT_EQ(Attrs(56, 14, 58, 14), (std::vector<std::string>{"077070"}));
  Type("<Esc>");
  // Mode 7 on a monochrome adapter: the monochrome set.
  cfg_.adapter = pc::Adapter::Mda;
  Install();
  Type("ECHO Alpha<LShift+F1>");
  EXPECT_EQ(Attrs(41, 14, 44, 15), (std::vector<std::string>{"07070707", "07070707"}));
  EXPECT_EQ(Attrs(56, 14, 58, 14), (std::vector<std::string>{"077070"}));
  EXPECT_EQ(Attrs(62, 15, 64, 15), (std::vector<std::string>{"077070"}));
  Type("<Esc>");
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// A second help file whose first topic has another name.
std::vector<uint8_t> OtherHelp() { return CompileHelp("!TOPIC 1 Other\n!INDEX 1\nThe other file.\n"); }

TEST_F(RirevPopupTest, F3LoadsAnotherHelpFileFromTheBox) {
  // The new file is found along RIREV's PATH.
  std::filesystem::create_directories(drive_ / "SUB");
  WriteFile("SUB/OTHER.HLP", OtherHelp());
  Boot();
  Type("PATH C:\\NONE;;C:\\SUB<Enter>RIREV HELP /N<Enter>");
  ASSERT_NE(h_->Text().find("Installing RIREV"), std::string::npos) << h_->Text();
  Type("CLS<Enter>ECHO Alpha");
  const std::vector<std::string> before = Screen();
  Type("<LShift+F1><F3>");
  const auto rule = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "═";
    return s;
  };
  EXPECT_EQ(Rows(12, 14), (std::vector<std::string>{"╒" + rule(29) + " New Help Database " + rule(30) + "╕",
                                                    "│ Enter name:" + std::string(66, ' ') + "│",
                                                    "╘" + rule(78) + "╛"}))
      << h_->Text();
  Type("nothere<Enter>");
  EXPECT_EQ(Row(13).rfind("│ NOTHERE.HLP not found  ", 0), 0u) << Row(13);
  Type("x");
  EXPECT_EQ(Screen(), before);  // the box and the window are gone
  Type("<LShift+F1><F3>other<Enter>");
  EXPECT_EQ(Screen(), before);
  Type("<LShift+F3>");  // the index of the new file
  EXPECT_EQ(Chars(43, 15, 50, 15)[0], "Other   ") << h_->Text();
  Type("<Esc>");
}

TEST_F(RirevPopupTest, AFileThatCannotBeOpenedLeavesThePreviousOne) {
  WriteFile("BROKEN.HLP", std::vector<uint8_t>(300, 0x41));
  Install();
  Type("ECHO Alpha<LShift+F1><F3>broken<Enter>");
  EXPECT_EQ(Row(13).rfind("│ Error 106 loading BROKEN.HLP  ", 0), 0u) << Row(13);
  Type("x");
  Type("<LShift+F1>");
  EXPECT_EQ(Head(41, 14), kAlphaHead) << h_->Text();
  Type("<Esc>");
}

TEST_F(RirevPopupTest, ExecModeRunsTheCommandWithThePopupsActive) {
  Boot();
  // From a directory of its own, RIREV, its help file and the command are
  // all found along the PATH (C:\).
  Type("MD SUB<Enter>CD SUB<Enter>CLS<Enter>RIREV HELP /N /E COMMAND<Enter>");
  EXPECT_EQ(h_->Text().find("Installing"), std::string::npos);
  Type("ECHO Alpha<LShift+F1>");
  EXPECT_EQ(Head(41, 14), kAlphaHead) << h_->Text();
  Type("<Esc><Enter>EXIT<Enter>");
  // RIREV ended with the child and left nothing resident.
  Type("RIREV /U<Enter>");
  EXPECT_NE(h_->Text().find("RIREV not currently installed"), std::string::npos) << h_->Text();
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

// Sets the screen to the CGA graphics mode 4 and ends.
class GraphicsMode : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Regs q = ctx.regs;
    q.ax = 0x0004;
    ctx.machine.Int(0x10, q);
    return 0;
  }
};

// MODE n: sets the video mode n (decimal) and ends.
class SetMode : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Regs q = ctx.regs;
    q.ax = uint16_t(std::stoi(ctx.command_tail) & 0xFF);
    ctx.machine.Int(0x10, q);
    return 0;
  }
};

using RirevToneTest = RirevPopupTest;

TEST_F(RirevToneTest, NothingToShowAndAGraphicsScreenSoundTheirTones) {
  cfg_.programs.Add("GFX", [] { return std::make_shared<GraphicsMode>(); });
  ASSERT_TRUE(pc::dos::WriteProgramImage(cfg_.programs, "GFX", (drive_ / "GFX.EXE").string()));
  Install();
  const std::vector<std::string> before = Screen();
  size_t from = ToneCount();
  Type("<LShift+F2>");  // no topic shown yet
  EXPECT_EQ(TonesSince(from), (std::vector<std::pair<int, int>>{{1100, 100}}));
  EXPECT_EQ(Screen(), before);
  Type("GFX<Enter>");
  from = ToneCount();
  Type("<LShift+F3>");
  EXPECT_EQ(TonesSince(from), (std::vector<std::pair<int, int>>{{400, 200}}));
}

TEST_F(RirevToneTest, TheWindowIsFittedToTheScreenAsItIsAtEachPopup) {
  cfg_.programs.Add("MODE", [] { return std::make_shared<SetMode>(); });
  ASSERT_TRUE(pc::dos::WriteProgramImage(cfg_.programs, "MODE", (drive_ / "MODE.EXE").string()));
  // 30 rows fit the 43-row screen at the start; after a switch to 25 rows
  // the window is cut to them.
  cfg_.rows = 43;
  Install("HELP /N /H 30");
  Type("MODE 3<Enter>CLS<Enter>ECHO Alpha<LShift+F1>");
  EXPECT_EQ(h_->Rows(), 25);
  EXPECT_EQ(Chars(41, 1, 80, 2), kAlphaHead) << h_->Text();
  EXPECT_EQ(Chars(41, 25, 41, 25)[0], "╘") << h_->Text();
  Type("<Esc>");
  // A 60-column window on a 40-column screen: the low tone and nothing shown.
  cfg_.rows = 25;
  WriteFile("WIDE.HLP", CompileHelp("!WIDTH 60\n!TOPIC 1 Alpha\n!INDEX 1\nWide.\n"));
  Install("WIDE /N");
  Type("MODE 1<Enter>CLS<Enter>ECHO Alpha");
  const std::vector<std::string> before = Screen();
  const size_t from = ToneCount();
  Type("<LShift+F1>");
  EXPECT_EQ(TonesSince(from), (std::vector<std::pair<int, int>>{{400, 200}}));
  EXPECT_EQ(Screen(), before);
}

}  // namespace
}  // namespace viewer::testing
