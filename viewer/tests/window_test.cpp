// The help window's operations around the command loop on the bare
// machine: keys added for the caller's own commands, going back with
// ShowPrevious, a new place and height, and hiding only from the top.
#include <gtest/gtest.h>

#include "viewer/tests/file_pc.h"
#include "viewer/tests/sample.h"

namespace viewer::testing {
namespace {

// The tests open a compiled help file on a simulated PC, feed it keys, and check characters and
// attributes read straight from its screen memory. SetUp opens the window and TearDown closes it,
// then checks that no heap block is left and that file opens match closes. Keys are queued before
// ShowTopic or ShowPrevious, which consume them; the window stays on the screen afterwards until
// HideHelp or CloseHelp.
constexpr pc::KeyCode kF10 = 0x4400, kAltX = 0x2D00;

struct Window : ::testing::Test {
  FilePc m;
  HelpWindow* hw = nullptr;
  void SetUp() override {
    m.file = CompileHelp(SampleSource());
    // Blanks everywhere first, so a row given back by hiding can be compared with 80 spaces.
    m.pc.Fill(' ', 0x07);
    ASSERT_EQ(m.unit.OpenHelp("HELP.HLP", 5, 3, 12, 3, kTestColors, false, hw), OpenOk);
  }
  void TearDown() override {
    m.unit.CloseHelp(hw);
    EXPECT_EQ(m.pc.heap.outstanding(), 0u);
    EXPECT_EQ(m.opens, m.closes);
  }
  // Columns and rows count from 1; characters come back as raw code page bytes, so a frame corner
  // compares as 0xD5.
  std::string Text(int column, int row, int count) {
    std::string s;
    for (int c = column; c < column + count; ++c) s.push_back(char(m.pc.Cell(c, row) & 0xFF));
    return s;
  }
  uint8_t Attr(int column, int row) { return uint8_t(m.pc.Cell(column, row) >> 8); }
};

TEST_F(Window, AddedKeysLeaveWithTheCallersCommands) {
  ASSERT_TRUE(m.unit.AddHelpKey(HelpExitFirst, kF10));
  ASSERT_TRUE(m.unit.AddHelpKey(HelpExitLast, kAltX));
  for (auto [key, command] : {std::pair{kF10, HelpExitFirst}, std::pair{kAltX, HelpExitLast},
                              std::pair{kEsc, HelpLeave}}) {
    m.Keys({key});
    EXPECT_TRUE(m.unit.ShowTopic(*hw, 1));
    EXPECT_EQ(m.unit.LastCommand(), command);
  }
  // Adds keys until one is refused; the bound of 100 ends the loop, and fails the test, if none
  // ever is.
  int added = 0;
  while (m.unit.AddHelpKey(HelpExitFirst + 1, pc::KeyCode(0x3C00 + added)) && added < 100) ++added;
  EXPECT_LT(added, 100) << "the table's area runs full";
  m.Keys({kF10});  // the table still reads
  EXPECT_TRUE(m.unit.ShowTopic(*hw, 1));
  EXPECT_EQ(m.unit.LastCommand(), HelpExitFirst);
}

TEST_F(Window, ShowPreviousReturnsToThePageAndReferenceLeft) {
  EXPECT_FALSE(m.unit.ShowPrevious(*hw)) << "nothing seen yet";
  m.Keys({kPgDn, kRight, kEsc});
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 3));
  m.unit.HideHelp(*hw);
  m.Keys({kEsc});
  ASSERT_TRUE(m.unit.ShowPrevious(*hw));
  EXPECT_EQ(Text(7, 5, 16), "Beta line 12 A B");
  EXPECT_EQ(Attr(20, 5), 0x1B) << "A is not selected";
  EXPECT_EQ(Attr(22, 5), 0x70) << "B is";
  EXPECT_EQ(Text(31, 14, 11), " PgUp/PgDn ");
}

TEST_F(Window, ANewPlaceAndHeightAtTheNextDisplay) {
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 3));
  m.unit.PlaceHelp(*hw, 20, 10, 15);  // still shown: applies when it is shown again
  EXPECT_EQ(Text(5, 3, 1), "\xD5");
  m.unit.HideHelp(*hw);
  EXPECT_EQ(Text(1, 3, 80), std::string(80, ' ')) << "the screen given back";
  m.Keys({kEnd});
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 3));
  EXPECT_EQ(hw->Layout.rows_per_page, 4);
  EXPECT_EQ(hw->Layout.page_count, 7);
  EXPECT_EQ(Text(20, 10, 1), "\xD5");
  EXPECT_EQ(Text(59, 15, 1), "\xBE");
  EXPECT_EQ(Text(22, 11, 12), "Beta line 25") << "the last page";
  EXPECT_EQ(Text(5, 3, 1), " ");
  m.unit.HideHelp(*hw);
}

TEST_F(Window, WhileShownOnlyFileCallsReachDos) {
  // Drops the calls made while opening the file, which the check below would otherwise count.
  m.functions.clear();
  m.Keys({kPgDn, kRight, kEnter, kAltF1, kF1, kDown, kEnter, kAltF1, kEnd, kEsc});
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 3));
  ASSERT_FALSE(m.functions.empty());
  for (uint8_t f : m.functions) EXPECT_TRUE(f == 0x3F || f == 0x42) << "function " << int(f);
  m.unit.HideHelp(*hw);
}

TEST_F(Window, LongLinesAreCutAtTheLastColumn) {
  m.unit.CloseHelp(hw);
  // The literal is split after \x04 because a hex escape swallows following hex digits: joined to
  // the 1 it would read \x041.
  m.file = CompileHelp("!NOWRAP\n!TOPIC 1 Long\n" + std::string(50, 'x') + "\n\x04" "1\x05" +
                       std::string(40, 'y') + "\x05\n\x04" "1\x05z\x05\n");
  ASSERT_EQ(m.unit.OpenHelp("HELP.HLP", 5, 3, 12, 3, kTestColors, false, hw), OpenOk);
  m.Keys({kEsc});
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 1));
  // Of 40 columns, frame and margin take two on each side, so 36 characters show, in columns 7 to
  // 42.
  EXPECT_EQ(Text(5, 4, 40), "\xB3 " + std::string(36, 'x') + " \xB3");
  EXPECT_EQ(Text(5, 5, 40), "\xB3 " + std::string(36, 'y') + " \xB3");
  EXPECT_EQ(Attr(42, 5), 0x70) << "the selected reference up to the last column";
  EXPECT_EQ(Attr(43, 5), 0x17) << "the margin keeps the text colour";
  m.Keys({kRight, kEsc});  // repainting the reference stays inside the row too
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 1));
  EXPECT_EQ(Attr(7, 6), 0x70) << "the next reference selected";
  EXPECT_EQ(Attr(42, 5), 0x1B);
  EXPECT_EQ(Attr(43, 5), 0x17);
  EXPECT_EQ(Attr(44, 5), 0x1E);
  m.unit.HideHelp(*hw);
}

TEST_F(Window, HiddenOnlyWhenOnTop) {
  ASSERT_TRUE(m.unit.ShowTopic(*hw, 1));
  windows::TextWindow* other = nullptr;
  ASSERT_TRUE(m.lib.NewWindow(other, 1, 1, 10, 4, true, true, false, 0x4F, 0x4F, 0x4F, ""));
  ASSERT_TRUE(m.lib.ShowOnTop(other));
  m.unit.HideHelp(*hw);
  EXPECT_TRUE(hw->Window->Shown) << "covered: left alone";
  // FreeWindow ignores a window still shown, so the covering one must be hidden before it is
  // freed.
  m.lib.HideTop();
  m.lib.FreeWindow(other);
  m.unit.HideHelp(*hw);
  EXPECT_FALSE(hw->Window->Shown);
  EXPECT_EQ(Text(1, 3, 80), std::string(80, ' '));
}

}  // namespace
}  // namespace viewer::testing
