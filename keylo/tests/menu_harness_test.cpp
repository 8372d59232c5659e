// The main menu popped up with its hot key over the prompt and over other
// programs: the bar as a grid, the choice of items, the message box of a
// command, and the screen given back exactly.
#include <gtest/gtest.h>

#include "keylo/tests/keylo_pc.h"
#include "pc/devices/speaker.h"

namespace keylo::testing {
namespace {

constexpr uint8_t kText = 0x0E, kHigh = 0x1F;
constexpr char kBar[] = "  Edit  Delete  Read  Write  List  Status  Configure  Unload  cApture  Print  ";

struct Item {
  int column, width;  // 1-based column of the label
};
constexpr Item kItems[] = {{4, 4}, {10, 6}, {18, 4}, {24, 5}, {31, 4}, {37, 6}, {45, 9}, {56, 6}, {64, 7}, {73, 5}};

// The screen `under` with the menu bar over rows 1-3, item `item` (1-10)
// highlighted, in the colour set's text and highlight attributes.
Grid WithMenu(Grid g, int item, uint8_t text = kText, uint8_t high = kHigh) {
  g.Put(0, 0, "\xD5" + std::string(78, '\xCD') + "\xB8", text);
  g.Put(0, 22, " KEYLO PLUS: Macro Processor 5.21 ", high);
  g.Put(1, 0, "\xB3" + std::string(kBar) + "\xB3", text);
  g.Put(2, 0, "\xD4" + std::string(78, '\xCD') + "\xBE", text);
  const Item& it = kItems[item - 1];
  g.Paint(1, it.column - 2, it.width + 2, high);
  return g;
}

// `g` with the message box (rows 6-8, columns 5-76) showing `text`.
Grid WithMessage(Grid g, std::string_view text) {
  g.Put(5, 4, "\xD5" + std::string(70, '\xCD') + "\xB8", kText);
  g.Put(6, 4, "\xB3" + std::string(70, ' ') + "\xB3", kText);
  g.Put(6, 6, text, kText);
  g.Put(7, 4, "\xD4" + std::string(70, '\xCD') + "\xBE", kText);
  return g;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.Boot();
    run.Type("DIR<Enter>KEYLO<Enter>");
    under = run.Screen();
  }
  void ExpectScreen(const Grid& want) {
    const Grid got = run.Screen();
    EXPECT_TRUE(got == want) << GridDiff(want, got);
  }
  KeyloPc run;
  Grid under;
};

TEST_F(MenuTest, HotKeyAtThePromptOpensTheBarAndEscGivesTheScreenBack) {
  const pc::CursorState cursor = run.h->Cursor();
  run.Type("<Alt+`>");
  ExpectScreen(WithMenu(under, 1));
  EXPECT_FALSE(run.h->Cursor().visible);
  run.Type("<Esc>");
  ExpectScreen(under);
  EXPECT_EQ(run.h->Cursor().row, cursor.row);
  EXPECT_EQ(run.h->Cursor().column, cursor.column);
  EXPECT_TRUE(run.h->Cursor().visible);
  // The prompt still takes keys.
  run.Type("VER<Enter>");
  EXPECT_NE(run.Text().find("VER"), std::string::npos);
}

TEST_F(MenuTest, ArrowsWrapHomeAndEndJumpAndTheItemSurvivesTheNextPopUp) {
  struct Case {
    const char* keys;
    int item;
  };
  const Case cases[] = {
      {"<Left>", 10}, {"<Right>", 1}, {"<End>", 10}, {"<Right>", 1}, {"<Home><Right><Right>", 3},
      {"<Up><Down>", 3},  // the other direction does nothing on a horizontal bar
      {"x", 3},           // nor does a letter that is no item's
  };
  run.Type("<Alt+`>");
  for (const Case& c : cases) {
    run.Type(c.keys);
    const Grid got = run.Screen(), want = WithMenu(under, c.item);
    EXPECT_TRUE(got == want) << c.keys << "\n" << GridDiff(want, got);
  }
  run.Type("<Esc><Alt+`>");
  ExpectScreen(WithMenu(under, 3));
  run.Type("<Esc>");
}

TEST_F(MenuTest, ALetterInEitherCaseRunsItsCommandAndTheBarStays) {
  run.Type("<Alt+`>c");
  EXPECT_EQ(run.Screen().Text(3).substr(40, 22), "\xCD Configuration Menu \xCD");
  run.Type("<Esc>");
  ExpectScreen(WithMenu(under, 7));
  run.Type("<Right><Right><Enter>");
  EXPECT_EQ(run.Screen().Text(5).substr(31, 18), "\xCD Capture Screen \xCD");
  EXPECT_EQ(run.Screen().Text(6).substr(6, 16), "File to write:  ");
  run.Type("<Esc>");
  ExpectScreen(WithMenu(under, 9));
  run.Type("<Esc>");
  ExpectScreen(under);
}

TEST_F(MenuTest, UnloadAskedAndAnsweredNoLeavesKeyloResident) {
  run.Type("<Alt+`>U");
  ExpectScreen(WithMessage(WithMenu(under, 8), "Are you sure you want to unload KEYLO? [N]"));
  run.Type("<Enter>");
  ExpectScreen(WithMenu(under, 8));
  run.Type("<Esc>CLS<Enter>KEYLO<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS already installed, press <Alt>` to see the menu.");
}

TEST_F(MenuTest, UnloadWithAProgramHookedAfterKeyloIsRefused) {
  run.Type("HOOKER 16<Enter>");
  under = run.Screen();
  run.Type("<Alt+`>uy");
  ExpectScreen(WithMessage(WithMenu(under, 8), "Not safe to unload KEYLO right now. Press any key..."));
  run.Type("<Space><Esc>");
  ExpectScreen(under);
}

TEST_F(MenuTest, UnloadFromTheMenuFreesTheProgram) {
  // "Unloading KEYLO..." stays for two seconds (36 ticks), then the menu closes.
  const uint32_t ticks = run.h->Ticks();
  run.Type("<Alt+`>uy");
  EXPECT_GE(run.h->Ticks() - ticks, 36u);
  ExpectScreen(under);
  run.Type("<Alt+`>CLS<Enter>MEM<Enter>");
  EXPECT_EQ(run.Text().find("KEYLO"), std::string::npos) << run.Text();
  run.Type("CLS<Enter>KEYLO<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt>` to activate main menu.");
}

TEST_F(MenuTest, OnAScreenOf40ColumnsTheHotKeyOnlyBeeps) {
  run.Type("MODE40<Enter>");
  const Grid before = run.Screen();
  const size_t tones = run.h->pc().Find<pc::Speaker>()->tones().size();
  run.Type("<Alt+`><wait 300>");
  EXPECT_EQ(run.h->pc().Find<pc::Speaker>()->tones().size(), tones + 1);
  EXPECT_TRUE(run.Screen() == before) << GridDiff(before, run.Screen());
  run.Type("x");
  EXPECT_EQ(run.LastExitCode(), 0);
  // The menu opens again once the screen suits it.
  run.Type("<Alt+`>");
  EXPECT_EQ(run.Screen().Text(1).substr(0, 8), "\xB3  Edit ");
  run.Type("<Esc>");
}

// The monochrome set on a monochrome adapter in mode 7; a screen of 50 rows
// saved and given back whole.
TEST(MenuScreensTest, ColourSetAndScreenHeightFollowTheAdapter) {
  struct Case {
    const char* name;
    pc::Adapter adapter;
    int rows;
    uint8_t text, high;
  };
  const Case cases[] = {
      {"mda", pc::Adapter::Mda, 25, 0x07, 0x70},
      {"cga", pc::Adapter::Cga, 25, 0x0E, 0x1F},
      {"ega43", pc::Adapter::Ega, 43, 0x0E, 0x1F},
      {"vga50", pc::Adapter::Vga, 50, 0x0E, 0x1F},
  };
  for (const Case& c : cases) {
    KeyloPc run(c.adapter, c.rows);
    run.Boot();
    for (int i = 0; i < c.rows / 8; ++i) run.Type("DIR<Enter>");
    run.Type("KEYLO<Enter>");
    const Grid under = run.Screen();
    ASSERT_EQ(under.rows, c.rows) << c.name;
    run.Type("<Alt+`>");
    const Grid want = WithMenu(under, 1, c.text, c.high), got = run.Screen();
    EXPECT_TRUE(got == want) << c.name << "\n" << GridDiff(want, got);
    run.Type("<Esc>");
    EXPECT_TRUE(run.Screen() == under) << c.name << "\n" << GridDiff(under, run.Screen());
  }
}

}  // namespace
}  // namespace keylo::testing
