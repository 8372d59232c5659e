// The screen reader hot key over the DOS prompt: the walk with its tab
// stops, pages of five rows and the marked block's limits; the block
// highlighted as it grows and given back as it shrinks; its text made into
// a macro that types it; the screen and cursor given back exactly.
#include <gtest/gtest.h>

#include "keylo/tests/keylo_session.h"
#include "macro/key_text.h"

namespace keylo::testing {
namespace {

constexpr KeyCode kF6 = 0x4000;
constexpr uint8_t kHigh = 0x1F;

class ScreenReaderTest : public ::testing::Test {
 protected:
  explicit ScreenReaderTest(int rows = 25) : t(pc::Adapter::Vga, rows) {}
  // The prompt under a text of three lines, the middle one empty, on
  // screen rows 3-5 (rows 2-4 counted from 0).
  void SetUp() override {
    t.Put("LINES.TXT", Text("alpha beta\r\n\r\n   gamma \x7F\r\n"));
    t.run.Boot();
    t.run.Type("KEYLO<Enter>");
    t.run.Type("CLS<Enter>TYPE LINES.TXT<Enter>");
    ASSERT_EQ(t.run.Row(2), "alpha beta");
    prompt = t.Now();
  }
  static Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
  // The cursor as 1-based column and row.
  std::pair<int, int> Cursor() { return {t.run.h->Cursor().column + 1, t.run.h->Cursor().row + 1}; }

  Session t;
  View prompt;
};

TEST_F(ScreenReaderTest, AMarkedBlockBecomesAMacroThatTypesIt) {
  t.run.Type("<Alt+Space>");
  EXPECT_EQ(Cursor(), std::make_pair(prompt.cursor.column + 1, prompt.cursor.row + 1));  // starts at the cursor
  t.ExpectGrid(prompt.grid);
  t.run.Type("<Ctrl+Home><Home><Down><Down><Enter>");
  Grid marked = prompt.grid;
  marked.Paint(2, 0, 1, kHigh);
  t.ExpectGrid(marked);
  t.run.Type("<Down><Down><End>");
  for (int row = 2; row <= 4; ++row) marked.Paint(row, 0, 80, kHigh);
  t.ExpectGrid(marked);
  t.run.Type("<Enter>");
  t.ExpectGrid(WithBox(prompt.grid, " Screen reader ", "Press key to define"));
  t.ExpectShown("<F6>", WithBox(prompt.grid, "", "Macro saved..."));
  t.ExpectScreen(prompt);

  t.run.Type("<Alt+`>WOUT.MAC<Enter><Esc>");
  // Trailing blanks dropped, an Enter after each row but the last, the
  // character 7Fh typed as the Ctrl-Backspace keystroke.
  std::vector<KeyCode> keys = MacroFileBytes::TextKeys("alpha beta\r\r   gamma ");
  keys.push_back(0x0E7F);
  EXPECT_EQ(t.run.File("OUT.MAC"), MacroFileBytes().Keys(kF6, keys, "").bytes());

  t.run.Type("CLS<Enter>ECHO <F6><Backspace>");
  EXPECT_EQ(t.run.Row(1), "C:\\>ECHO alpha beta");
  EXPECT_EQ(t.run.Row(2), "alpha beta");
  EXPECT_EQ(t.run.Row(6), "C:\\>   gamma");
}

// The block grows and shrinks cell by cell; what it leaves comes back with
// its own attributes; Esc stores nothing and asks nothing.
TEST_F(ScreenReaderTest, TheBlockShrinksBackAndEscStoresNothing) {
  t.run.Type("<Alt+Space><Ctrl+Home><Home><Down><Down><Right><Enter><Down><End>");
  Grid marked = prompt.grid;
  for (int row = 2; row <= 3; ++row) marked.Paint(row, 1, 79, kHigh);
  t.ExpectGrid(marked);
  t.run.Type("<Home><Left><Backspace><Ctrl+Left>");  // no further left than the mark
  Grid narrow = prompt.grid;
  for (int row = 2; row <= 3; ++row) narrow.Paint(row, 1, 1, kHigh);
  t.ExpectGrid(narrow);
  t.run.Type("<Up><Up><PgUp><Ctrl+Home>");  // no higher than the mark
  Grid cell = prompt.grid;
  cell.Paint(2, 1, 1, kHigh);
  t.ExpectGrid(cell);
  t.run.Type("<Esc>");
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+`>");
  EXPECT_EQ(t.Count(), "0");
  t.run.Type("<Esc>");
}

// Each step of the walk, one after another, and where the cursor ends.
TEST_F(ScreenReaderTest, TheWalkKeepsToTabStopsPagesOfFiveAndTheMark) {
  const struct Step {
    const char* keys;
    int column, row;
  } steps[] = {
      {"<Ctrl+Home><Home>", 1, 1},
      {"<Tab>", 9, 1},
      {"<Tab><Ctrl+Right>", 25, 1},
      {"<Shift+Tab>", 17, 1},  // standing on a stop: eight back
      {"<Left><Left><Left>", 14, 1},
      {"<Shift+Tab>", 9, 1},  // the stop before
      {"<Ctrl+Left><Ctrl+Left><Backspace>", 1, 1},
      {"<Space><Space><Right>", 4, 1},
      {"<End><Right><Ctrl+Right><Space>", 80, 1},
      {"<Home><Tab><PgDn>", 9, 5},
      {"<PgDn>", 9, 10},
      {"<Up><Up><Up><PgUp>", 9, 5},
      {"<PgUp>", 9, 1},
      {"<Down><Down><PgUp>", 9, 1},
      {"<Ctrl+End>", 9, 25},
      {"<Down><PgDn>", 9, 25},
      {"<PgUp>", 9, 20},
      {"<Down><Down><Down><PgDn>", 9, 25},
      {"<Ctrl+PgUp>", 9, 1},
      {"<Ctrl+PgDn>", 9, 25},
      {"<Ctrl+Home><Up>", 9, 1},
      {"x<F1><Alt+A><Ctrl+Enter>", 9, 1},  // other keys do nothing
      {"<Right><Down><Enter>", 10, 2},     // the mark
      {"<PgUp><Home><Shift+Tab><Ctrl+Home><Ctrl+PgUp>", 10, 2},
      {"<Tab>", 17, 2},
      {"<Shift+Tab>", 10, 2},
      {"<PgDn><Tab>", 17, 5},
      {"<Ctrl+PgUp>", 17, 2},
  };
  t.run.Type("<Alt+Space>");
  for (const Step& s : steps) {
    t.run.Type(s.keys);
    EXPECT_EQ(Cursor(), std::make_pair(s.column, s.row)) << s.keys;
  }
  t.run.Type("<Esc>");
  t.ExpectScreen(prompt);
}

// A block of blanks gives no keys: nothing is stored, the note is the same;
// a refused key leaves the table as it was.
TEST_F(ScreenReaderTest, BlanksStoreNothingAndARefusedKeyNeither) {
  t.run.Type("<Alt+Space><Ctrl+Home><Home><Down><Down><Down><Enter><End><Enter>");
  t.ExpectShown("<F6>", WithBox(prompt.grid, "", "Macro saved..."));
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+Space><Ctrl+Home><Home><Down><Down><Enter><Enter>a");
  t.ExpectGrid(WithBox(prompt.grid, " Screen reader ", "Are you sure you want to redefine this key? [N]"));
  t.ExpectShown("N", WithBox(prompt.grid, "", "Macro not saved..."));
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+`>");
  EXPECT_EQ(t.Count(), "0");
  t.run.Type("<Esc>");
}

// On each adapter the block shows in its colour set's highlight, the cells
// it leaves come back from the screen save, and Esc gives the whole screen
// back (video memory at B000h on the monochrome adapter).
TEST(ScreenReaderAdaptersTest, TheBlockUsesTheColourSetAndTheScreenComesBack) {
  const struct Case {
    const char* name;
    pc::Adapter adapter;
    int rows;
    uint8_t high;
  } cases[] = {
      {"mda", pc::Adapter::Mda, 25, 0x70},
      {"cga", pc::Adapter::Cga, 25, 0x1F},
      {"ega43", pc::Adapter::Ega, 43, 0x1F},
  };
  for (const Case& c : cases) {
    Session s(c.adapter, c.rows);
    s.run.Boot();
    s.run.Type("KEYLO<Enter>CLS<Enter>DIR<Enter>");
    const View prompt = s.Now();
    s.run.Type("<Alt+Space><Ctrl+Home><Home><Down><Down><Enter><Ctrl+End><End>");
    Grid marked = prompt.grid;
    for (int row = 2; row < c.rows; ++row) marked.Paint(row, 0, 80, c.high);
    s.ExpectGrid(marked);
    s.run.Type("<Ctrl+PgUp><Home><Tab>");
    Grid narrow = prompt.grid;
    narrow.Paint(2, 0, 9, c.high);
    EXPECT_TRUE(s.run.Screen() == narrow) << c.name << "\n" << GridDiff(narrow, s.run.Screen());
    s.run.Type("<Esc>");
    EXPECT_TRUE(s.run.Screen() == prompt.grid) << c.name << "\n" << GridDiff(prompt.grid, s.run.Screen());
    EXPECT_EQ(s.run.h->Cursor(), prompt.cursor) << c.name;
  }
}

// On a 50-row screen the walk reaches row 50 and the whole screen is
// saved and given back.
class TallScreenReaderTest : public ScreenReaderTest {
 protected:
  TallScreenReaderTest() : ScreenReaderTest(50) {}
};

TEST_F(TallScreenReaderTest, TheLastRowIsFiftyAndEveryRowComesBack) {
  t.run.Type("<Alt+Space><Ctrl+End><PgUp><PgDn>");
  EXPECT_EQ(Cursor().second, 50);
  t.run.Type("<Home><Up><Up><Enter><Ctrl+PgDn><End>");
  Grid marked = prompt.grid;
  for (int row = 47; row <= 49; ++row) marked.Paint(row, 0, 80, kHigh);
  t.ExpectGrid(marked);
  t.run.Type("<Enter><F7>");
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+`>");
  EXPECT_EQ(t.Count(), "1");
  t.run.Type("<Esc>");
}

}  // namespace
}  // namespace keylo::testing
