// Re-placing a hidden window and giving a window a new title.
#include <gtest/gtest.h>

#include "windows/library.h"
#include "windows/tests/test_pc.h"

namespace windows {
namespace {

using testing::TestPc;

struct Place : ::testing::Test {
  TestPc pc;
  WindowLibrary lib{pc.scr};
  void SetUp() override {
    ASSERT_TRUE(lib.StartWindows());
    pc.Pattern();
  }
  // The window is 20 columns by 8 rows with its frame. EXPECT is used because a gtest ASSERT
  // cannot return from a function that has a result.
  TextWindow* Make(bool keep, std::string_view title = " A ") {
    TextWindow* w = nullptr;
    EXPECT_TRUE(lib.NewWindow(w, 10, 5, 29, 12, true, true, keep, 0x1F, 0x1E, 0x4E, title));
    return w;
  }
};

TEST_F(Place, AHiddenWindowShowsAtItsNewPlaceAndLeavesTheScreenAsItWas) {
  const std::vector<uint16_t> before = pc.Cells();
  TextWindow* w = Make(true);
  ASSERT_TRUE(lib.ShowOnTop(w));
  lib.HideTop();
  // The new rectangle is 30 by 18, so the frame leaves a text area of 41 to 68 by 4 to 19, and the
  // buffer for what lies beneath grows from 320 to 1080 bytes.
  ASSERT_TRUE(lib.PlaceWindow(w, 40, 3, 69, 20));
  EXPECT_EQ(w->InLeft, 41);
  EXPECT_EQ(w->InBottom, 19);
  EXPECT_EQ(w->BeneathSize, 30 * 18 * 2);
  EXPECT_FALSE(w->ContentsValid) << "a picture of the old size is not put back";
  ASSERT_TRUE(lib.ShowOnTop(w));
  EXPECT_EQ(pc.Cell(40, 3), 0x1E00 | 0xD5) << "frame corner at the new place";
  EXPECT_EQ(pc.Cell(69, 20), 0x1E00 | 0xBE);
  EXPECT_EQ(pc.Cell(41, 4), 0x1F20) << "cleared text area";
  EXPECT_EQ(pc.Cell(10, 5), before[4 * 80 + 9]) << "the old place is not drawn on";
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 41);
  EXPECT_EQ(pc.scr.CursorRowAbs(), 4);
  lib.HideTop();
  EXPECT_EQ(pc.Cells(), before);
  lib.FreeWindow(w);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

TEST_F(Place, RefusalsChangeNothing) {
  TextWindow* w = Make(true);
  const TextWindow copy = *w;
  // Showing and hiding once gives the kept window valid contents, which the refusals below must
  // not spoil.
  ASSERT_TRUE(lib.ShowOnTop(w));
  EXPECT_FALSE(lib.PlaceWindow(w, 40, 3, 69, 20)) << "shown";
  lib.HideTop();
  EXPECT_FALSE(lib.PlaceWindow(w, 40, 3, 41, 20)) << "a framed window two columns wide";
  EXPECT_FALSE(lib.PlaceWindow(w, 40, 3, 30, 20)) << "empty rectangle";
  pc.heap.fail_after = pc.heap.allocations + 1;  // Beneath yes, Contents no
  EXPECT_FALSE(lib.PlaceWindow(w, 40, 3, 69, 20));
  EXPECT_EQ(w->Left, copy.Left);
  // The old buffer has to stay with its old size: the heap counts a free with any other byte count
  // as bad.
  EXPECT_EQ(w->Beneath, copy.Beneath);
  EXPECT_EQ(w->BeneathSize, copy.BeneathSize);
  EXPECT_TRUE(w->ContentsValid);
  pc.heap.fail_after = -1;
  lib.FreeWindow(w);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

TEST_F(Place, ANewTitleIsDrawnInTheFrameOfAShownWindow) {
  TextWindow* w = Make(false, " Long title ");
  ASSERT_TRUE(lib.ShowOnTop(w));
  // The new title is shorter than the old one, so the frame line must also cover what is left of
  // the old text.
  ASSERT_TRUE(lib.SetWindowTitle(w, " B "));
  std::string top;
  // Three characters centred in 20 columns start (20 - 3) / 2 = 8 cells in, which puts the title
  // on columns 18 to 20 and the B on 19.
  for (int c = 10; c <= 29; ++c) top.push_back(char(pc.Cell(c, 5) & 0xFF));
  EXPECT_EQ(top, "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD B \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(pc.Cell(19, 5) >> 8, 0x4E) << "title colour";
  EXPECT_EQ(lib.TitleOf(*w), " B ");
  ASSERT_TRUE(lib.SetWindowTitle(w, ""));
  EXPECT_EQ(pc.Cell(20, 5), 0x1E00 | 0xCD) << "no title: plain frame";
  lib.HideTop();
  // Storing the title needs memory. When that is refused, the title set last, here the empty one,
  // stays.
  pc.heap.fail_after = pc.heap.allocations;
  EXPECT_FALSE(lib.SetWindowTitle(w, " C "));
  EXPECT_EQ(lib.TitleOf(*w), "");
  pc.heap.fail_after = -1;
  lib.FreeWindow(w);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

}  // namespace
}  // namespace windows
