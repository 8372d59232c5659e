// Moving, resizing and raising: the refusals, the cursor, the text kept and
// filled by a resize, the buffer size policy, and the raise of a covered window.
#include <gtest/gtest.h>

#include "windows/library.h"
#include "windows/tests/test_pc.h"

namespace windows {
namespace {

using testing::TestPc;

// Each test starts from a patterned screen with no windows, so a wrongly restored cell can show up
// in a comparison.
struct Compose : ::testing::Test {
  TestPc pc;
  WindowLibrary lib{pc.scr};
  void SetUp() override {
    ASSERT_TRUE(lib.StartWindows());
    pc.Pattern();
  }
  // The windows clear their text area when shown; body cells have attribute 0x1F and frame cells
  // 0x1E, which the expected cell values below rely on.
  TextWindow* Show(uint8_t l, uint8_t t, uint8_t r, uint8_t b, bool framed = true,
                   bool keep = true) {
    TextWindow* w = nullptr;
    EXPECT_TRUE(lib.NewWindow(w, l, t, r, b, framed, true, keep, 0x1F, 0x1E, 0x1E, " W "));
    EXPECT_TRUE(lib.ShowOnTop(w));
    return w;
  }
};

TEST_F(Compose, ShiftTopRefusesToLeaveTheScreen) {
  // Set before the window is created, so that it gets a shadow.
  lib.settings.CastShadows = true;
  lib.settings.ShadowStyle = 1;
  TextWindow* w = Show(1, 2, 20, 8);
  ASSERT_TRUE(w->HasShadow);
  const auto before = pc.Cells();
  // The left edge would become 0, and in the next call the top edge would too; positions start at
  // 1.
  EXPECT_FALSE(lib.ShiftTop(-1, 0));
  EXPECT_FALSE(lib.ShiftTop(0, -2));
  EXPECT_EQ(pc.Cells(), before);
  EXPECT_EQ(w->Left, 1);
  EXPECT_TRUE(lib.ShiftTop(1, 0));
  EXPECT_EQ(w->Left, 2);
  EXPECT_EQ(w->InLeft, 3);
  // The style-1 shadow is 2 columns wide: a right edge at Columns - 2 is the last.
  EXPECT_TRUE(lib.ShiftTop(78 - 21, 0));
  // The right edge went from 21 to 78, and 78 plus the 2 shadow columns is exactly 80.
  EXPECT_EQ(w->Right, 78);
  const auto at_edge = pc.Cells();
  EXPECT_FALSE(lib.ShiftTop(1, 0));
  EXPECT_EQ(pc.Cells(), at_edge);
  // The bottom strip must stay on the last row too.
  EXPECT_TRUE(lib.ShiftTop(0, 24 - 8));
  // The bottom edge is at 24 and the shadow strip on row 25, so another step would need row 26.
  EXPECT_FALSE(lib.ShiftTop(0, 1));
}

TEST_F(Compose, TheCursorMovesWithTheWindowOnlyFromInside) {
  TextWindow* w = Show(10, 5, 30, 12);
  // Relative to the text area, which starts at column 11, row 6: the absolute position is 13, 7,
  // and the shift takes it to 18, 10.
  pc.scr.CursorTo(3, 2);
  ASSERT_TRUE(lib.ShiftTop(5, 3));
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 11 + 2 + 5);
  EXPECT_EQ(pc.scr.CursorRowAbs(), 6 + 1 + 3);
  pc.scr.CursorToAbs(70, 22);  // outside the text area
  // The text area is now columns 16..34, so the cursor at 70 is outside it and must not move.
  ASSERT_TRUE(lib.ShiftTop(-2, -1));
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 70);
  EXPECT_EQ(pc.scr.CursorRowAbs(), 22);
  EXPECT_EQ(w->Left, 13);
}

TEST_F(Compose, ShiftTopCarriesThePictureAndShadow) {
  lib.settings.CastShadows = true;
  lib.settings.ShadowStyle = 0;
  const auto base = pc.Cells();
  TextWindow* w = Show(10, 5, 30, 12);
  pc.scr.ConsoleWrite("hello");
  // The first text cell, which a shift by 3 and 2 must carry to column 14, row 8.
  const uint16_t h = pc.Cell(11, 6);
  ASSERT_TRUE(lib.ShiftTop(3, 2));
  EXPECT_EQ(pc.Cell(14, 8), h);
  EXPECT_EQ(pc.Cell(13 + 1, 15), 0x07DF) << "bottom strip moved along";
  // Index 4 * 80 + 9 is column 10 of row 5, a cell the window covered before the shift and does
  // not cover after it.
  EXPECT_EQ(pc.Cell(10, 5), base[4 * 80 + 9]) << "the old place shows what was under it";
  lib.HideTop();
  // Holds only if the background and the shadow cells were saved anew at the new place.
  EXPECT_EQ(pc.Cells(), base);
  lib.FreeWindow(w);
}

TEST_F(Compose, StretchTopMinimumSizes) {
  TextWindow* narrow = Show(10, 5, 12, 9);  // framed, 3 wide
  // A width of 2 would leave no text column inside the frame; the next call would leave a height
  // of 2.
  EXPECT_FALSE(lib.StretchTop(-1, 0, ' '));
  EXPECT_FALSE(lib.StretchTop(0, -3, ' '));
  EXPECT_EQ(narrow->Right, 12);
  lib.HideTop();
  TextWindow* thin = Show(40, 5, 40, 9, false);  // unframed, 1 wide
  const auto before = pc.Cells();
  EXPECT_FALSE(lib.StretchTop(-1, 0, ' '));
  EXPECT_EQ(pc.Cells(), before);
  // Without a frame a single row is allowed, so 5..9 may shrink to 5..5.
  EXPECT_TRUE(lib.StretchTop(0, -4, ' '));
  EXPECT_EQ(thin->Bottom, 5);
  EXPECT_FALSE(lib.StretchTop(80 - 40 + 1, 0, ' ')) << "beyond the last column";
}

TEST_F(Compose, StretchTopKeepsTextFillsNewCellsAndPullsTheCursorIn) {
  const auto base = pc.Cells();
  Show(10, 5, 29, 12);  // inner 11..28 x 6..11
  pc.scr.ConsoleWrite("abcdefghijklmnopqr");  // fills the first row of 18
  pc.scr.CursorToAbs(27, 11);
  // The inner area grows to 11..30 by 6..12, giving two new columns on the right and one new row
  // at the bottom.
  ASSERT_TRUE(lib.StretchTop(2, 1, '.'));
  EXPECT_EQ(pc.RowText(6).substr(10, 20), "abcdefghijklmnopqr..");
  EXPECT_EQ(pc.RowText(12).substr(10, 20), std::string(20, '.'));
  EXPECT_EQ(pc.Cell(31, 13), 0x1E00 | 0xBE) << "new frame corner";
  EXPECT_EQ(pc.Cell(30, 7), 0x1F00 | '.');
  // Now the inner area is 11..24 by 6..9: 14 of the 18 letters remain, and the cursor at 27, 11 is
  // outside on both axes.
  ASSERT_TRUE(lib.StretchTop(-6, -3, ' '));
  EXPECT_EQ(pc.RowText(6).substr(10, 14), "abcdefghijklmn");
  EXPECT_EQ(pc.Cell(25, 6), 0x1E00 | 0xB3);
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 24) << "pulled back to the new right edge";
  EXPECT_EQ(pc.scr.CursorRowAbs(), 9);
  lib.HideTop();
  EXPECT_EQ(pc.Cells(), base);
}

TEST_F(Compose, BufferSizePolicyGrowsAheadAndShrinksLate) {
  // One step past the buffer doubles the need. Half of 840 is 420, so 440 keeps the buffer and 400
  // replaces it.
  EXPECT_EQ(lib.BufferSizePolicy(420, 400), 840);
  EXPECT_EQ(lib.BufferSizePolicy(440, 840), 0);
  EXPECT_EQ(lib.BufferSizePolicy(400, 840), 400);
  EXPECT_EQ(lib.BufferSizePolicy(3000, 2000), 4000) << "never beyond a full screen";

  // Without kept contents or a shadow, the background buffer is the only window buffer a resize
  // can ask for.
  TextWindow* w = Show(10, 5, 29, 14, false, false);  // 20 x 10: 400 bytes
  ASSERT_EQ(w->BeneathSize, 400);
  pc.heap.sizes.clear();
  ASSERT_TRUE(lib.StretchTop(1, 0, ' '));
  EXPECT_EQ(w->BeneathSize, 840);
  // 22 by 10 needs 440 bytes, which the 840 already held can take.
  ASSERT_TRUE(lib.StretchTop(1, 0, ' '));
  EXPECT_EQ(w->BeneathSize, 840);
  ASSERT_TRUE(lib.StretchTop(-2, 0, ' '));
  EXPECT_EQ(w->BeneathSize, 400);
  // Each step also opened a compose buffer; the window buffers were 840 and 400.
  EXPECT_EQ(pc.heap.sizes, (std::vector<uint32_t>{840, 420, 440, 400, 440}));
  lib.HideTop();
  lib.FreeWindow(w);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

TEST_F(Compose, ShortMemoryRefusesAndChangesNothing) {
  lib.settings.CastShadows = true;
  TextWindow* w = Show(10, 5, 29, 14);
  const auto before = pc.Cells();
  const size_t blocks = pc.heap.outstanding();
  // ok is the number of allocations that succeed before one fails. Five more columns raise the
  // background from 400 to 500 bytes and the shadow cells from 80 to 90, so each buffer in the
  // list is really requested.
  for (int ok = 0; ok < 4; ++ok) {  // beneath, contents, shadow, then the compose buffer
    SCOPED_TRACE(ok);
    pc.heap.allocations = 0;
    pc.heap.fail_after = ok;
    EXPECT_FALSE(lib.StretchTop(5, 0, ' '));
    EXPECT_EQ(pc.Cells(), before);
    // Buffers obtained before the failing request must have been given back.
    EXPECT_EQ(pc.heap.outstanding(), blocks);
  }
  pc.heap.allocations = 0;
  pc.heap.fail_after = 0;
  // ShiftTop reuses the window's buffers, so the compose buffer is its only request and the first
  // failure already refuses it.
  EXPECT_FALSE(lib.ShiftTop(1, 1));
  EXPECT_EQ(pc.Cells(), before);
  EXPECT_EQ(w->Right, 29);
  EXPECT_EQ(w->Left, 10);
  // Lifts the limit again for whatever the test still allocates.
  pc.heap.fail_after = -1;
}

TEST_F(Compose, RaisingTheBottomOfThreeKeptWindows) {
  const auto base = pc.Cells();
  TextWindow* w1 = Show(5, 3, 40, 15);
  pc.scr.ConsoleWrite("one");
  TextWindow* w2 = Show(20, 6, 55, 18);
  pc.scr.ConsoleWrite("two");
  TextWindow* w3 = Show(35, 9, 70, 21);
  pc.scr.ConsoleWrite("three");
  // Kept to check that hiding the raised window returns the cursor to w3.
  const uint16_t cursor3 = pc.scr.CursorPosAbs();
  const auto before = pc.Cells();

  // The top window: nothing to do.
  EXPECT_TRUE(lib.RaiseWindow(w3));
  EXPECT_EQ(pc.Cells(), before);

  ASSERT_TRUE(lib.RaiseWindow(w1));
  // Bottom first: w2 and w3 keep their order and w1 moves to the end.
  EXPECT_EQ(lib.WindowList(), (std::vector<TextWindow*>{w2, w3, w1}));
  EXPECT_EQ(lib.TopWindow, w1);
  // w1 whole, the others as they were where w1 does not cover them.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const bool in1 = x >= 5 && x <= 40 && y >= 3 && y <= 15;
      if (!in1) {
        ASSERT_EQ(pc.Cell(x, y), before[size_t((y - 1) * 80 + x - 1)]) << x << "," << y;
      }
    }
  EXPECT_EQ(pc.RowText(4).substr(5, 3), "one");
  EXPECT_EQ(pc.Cell(40, 15), 0x1E00 | 0xBE);
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 6 + 3) << "w1's own cursor";
  EXPECT_EQ(pc.scr.state.CurrentAttr, 0x1F);

  // Hiding w1 leaves the screen of w2 and w3 alone, w3 on top.
  ASSERT_EQ(lib.HideTop(), w1);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const bool in1 = x >= 5 && x <= 40 && y >= 3 && y <= 15;
      const bool in2 = x >= 20 && x <= 55 && y >= 6 && y <= 18;
      const bool in3 = x >= 35 && x <= 70 && y >= 9 && y <= 21;
      const size_t i = size_t((y - 1) * 80 + x - 1);
      // Outside w1, or where w3 lies on top again, the screen is as before the raise. Cells that
      // only w1 covered show the base pattern. What remains, w2's part under w1, is sampled after
      // the loop.
      if (!in1 || in3) {
        ASSERT_EQ(pc.Cell(x, y), before[i]) << x << "," << y;
      } else if (!in2) {
        ASSERT_EQ(pc.Cell(x, y), base[i]) << x << "," << y;
      }
    }
  EXPECT_EQ(pc.Cell(20, 6), 0x1E00 | 0xD5) << "w2's picture where w1 covered it";
  EXPECT_EQ(pc.RowText(7).substr(20, 3), "two");
  // Raising saved w3's state as the prior context of w1, and HideTop restores it.
  EXPECT_EQ(pc.scr.CursorPosAbs(), cursor3);
  lib.HideTop();
  lib.HideTop();
  EXPECT_EQ(pc.Cells(), base);
  EXPECT_FALSE(lib.RaiseWindow(w1)) << "not shown";
}

TEST_F(Compose, RaisedWindowsWithoutKeptContentsShowWhatLiesBeneath) {
  const auto base = pc.Cells();
  TextWindow* lower = Show(5, 3, 40, 15, true, false);
  Show(30, 10, 60, 20);
  ASSERT_TRUE(lib.RaiseWindow(lower));
  // With no saved picture, lifting the window leaves only the background, and raising it has
  // nothing to lay back. A program has to redraw such a window itself.
  EXPECT_EQ(pc.Cell(5, 3), base[2 * 80 + 4]) << "its frame is not redrawn";
  EXPECT_EQ(pc.Cell(20, 8), base[7 * 80 + 19]);
  lib.HideTop();
  lib.HideTop();
  // The background buffers must still match the new stacking order for both hides to end at the
  // original screen.
  EXPECT_EQ(pc.Cells(), base);
}

}  // namespace
}  // namespace windows
