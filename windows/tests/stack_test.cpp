// Creating, showing, hiding and freeing windows: frames, shadows, the dim
// frame, kept contents and the contexts put back when a window goes.
#include <gtest/gtest.h>

#include "windows/library.h"
#include "windows/tests/test_pc.h"

namespace windows {
namespace {

using testing::TestPc;

struct Stack : ::testing::Test {
  TestPc pc;
  WindowLibrary lib{pc.scr};
  void SetUp() override {
    ASSERT_TRUE(lib.StartWindows());
    pc.Pattern();
  }
  // A failed creation is reported here, and the caller then gets the null pointer that NewWindow
  // leaves.
  TextWindow* Make(uint8_t l, uint8_t t, uint8_t r, uint8_t b, bool framed = true,
                   bool clear = true, bool keep = false, std::string_view title = " T ") {
    TextWindow* w = nullptr;
    EXPECT_TRUE(lib.NewWindow(w, l, t, r, b, framed, clear, keep, 0x1F, 0x1E, 0x4E, title));
    return w;
  }
};

TEST_F(Stack, StartUpRefusesBesideTheOtherScreenUnit) {
  TestPc other;
  // The flag has to be set before StartWindows, which looks at it and refuses with a message in
  // row 1. The fixture's own PC lacks it and started normally.
  other.scr.settings.ScreenUnitFlags = kScreenUnitFlag;
  WindowLibrary second(other.scr);
  EXPECT_FALSE(second.StartWindows());
  EXPECT_EQ(other.RowText(1).substr(0, 26), "BWWINDOW/BWSCREEN conflict");
  EXPECT_EQ(pc.scr.settings.ScreenUnitFlags & kWindowUnitFlag, kWindowUnitFlag);
}

TEST_F(Stack, NewWindowShapesAndShadowFit) {
  // A frame takes a column on each side, so it needs three to leave room for text. A style 1
  // shadow is two columns wide: right edge 79 would need columns 80 and 81, while 78 needs 79 and
  // 80. A style 0 shadow is one column wide and still fits beside 79.
  struct Case {
    const char* name;
    uint8_t left, right;
    bool cast;
    uint8_t style;
    bool framed_asked, framed, shadow;
  } cases[] = {
      {"two columns wide drops the frame", 10, 11, false, 1, true, false, false},
      {"three columns keeps it", 10, 12, false, 1, true, true, false},
      {"style 1 shadow at Columns-1 does not fit", 60, 79, true, 1, true, true, false},
      {"style 1 shadow at Columns-2 fits", 60, 78, true, 1, true, true, true},
      {"style 0 shadow at Columns-1 fits", 60, 79, true, 0, true, true, true},
      {"no shadow unless cast", 60, 70, false, 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // NewWindow reads the shadow settings, so they must be in place before Make.
    lib.settings.CastShadows = c.cast;
    lib.settings.ShadowStyle = c.style;
    TextWindow* w = Make(c.left, 5, c.right, 10, c.framed_asked);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Framed, c.framed);
    EXPECT_EQ(w->HasShadow, c.shadow);
    const int inset = c.framed ? 1 : 0;
    EXPECT_EQ(w->InLeft, c.left + inset);
    EXPECT_EQ(w->InRight, c.right - inset);
    EXPECT_EQ(w->InTop, 5 + inset);
    EXPECT_EQ(w->InBottom, 10 - inset);
    EXPECT_EQ(w->BeneathSize, (c.right - c.left + 1) * 2 * 6);
    if (c.shadow) {
      // Two side columns are reserved for either style. Columns 60 to 78 over 6 rows give (12 +
      // 19) * 2 = 62 bytes.
      EXPECT_EQ(w->ShadeSize, (6 * 2 + (c.right - c.left + 1)) * 2);
    }
    lib.FreeWindow(w);
  }
  lib.settings.CastShadows = true;
  EXPECT_FALSE(Make(10, 5, 20, 25)->HasShadow) << "bottom strip below the last row";
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

TEST_F(Stack, NewWindowRefusalsLeaveNothingAllocated) {
  // Starts from a pointer that is not null, to show that a refusal sets it to null.
  TextWindow* w = reinterpret_cast<TextWindow*>(1);
  EXPECT_FALSE(lib.NewWindow(w, 20, 5, 10, 10, true, true, false, 7, 7, 7, ""));
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(pc.heap.outstanding(), 0u);

  // The record and each of the four buffers of a kept, titled, shadowed
  // window failing in turn.
  lib.settings.CastShadows = true;
  // ok is the number of requests that succeed before one fails, from none to all but the last.
  for (int ok = 0; ok < 5; ++ok) {
    SCOPED_TRACE(ok);
    // Setting the count back to zero lets fail_after count from this call's first request.
    pc.heap.allocations = 0;
    pc.heap.fail_after = ok;
    EXPECT_FALSE(lib.NewWindow(w, 10, 5, 30, 12, true, true, true, 7, 7, 7, "title"));
    EXPECT_EQ(w, nullptr);
    // Whatever was allocated before the failing request must have been given back.
    EXPECT_EQ(pc.heap.outstanding(), 0u);
  }
  pc.heap.fail_after = -1;
  EXPECT_TRUE(lib.NewWindow(w, 10, 5, 30, 12, true, true, true, 7, 7, 7, "title"));
  lib.FreeWindow(w);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

TEST_F(Stack, ShowOnTopWithoutMemoryForItsStackNodeChangesNothing) {
  TextWindow* a = Make(5, 3, 40, 15);
  ASSERT_TRUE(lib.ShowOnTop(a));
  TextWindow* b = Make(20, 8, 60, 20);
  const auto before = pc.Cells();
  // Showing b needs memory for its stack node. The request must fail before anything is drawn or
  // saved, or a would be left half covered.
  pc.heap.fail_after = pc.heap.allocations;
  EXPECT_FALSE(lib.ShowOnTop(b));
  EXPECT_FALSE(b->Shown);
  EXPECT_EQ(lib.TopWindow, a);
  EXPECT_EQ(pc.Cells(), before);
  pc.heap.fail_after = -1;
  EXPECT_TRUE(lib.ShowOnTop(b));
}

TEST_F(Stack, ShowDrawsFrameTitleAndClearsHideRestores) {
  const auto before = pc.Cells();
  TextWindow* w = Make(10, 5, 29, 10);
  ASSERT_TRUE(lib.ShowOnTop(w));
  EXPECT_EQ(lib.TopWindow, w);
  EXPECT_EQ(pc.Cell(10, 5), 0x1E00 | 0xD5);
  EXPECT_EQ(pc.Cell(29, 10), 0x1E00 | 0xBE);
  // The three characters of " T " start (20 - 3) / 2 = 8 cells in, at column 18, so the T stands
  // in column 19.
  EXPECT_EQ(pc.Cell(19, 5), 0x4E00 | 'T');
  EXPECT_EQ(pc.Cell(20, 7), 0x1F20);
  EXPECT_EQ(pc.scr.state.CurrentAttr, 0x1F);
  // The state counts from 0: the text area starts at column 11 and ends at row 9, which gives 10
  // and 8.
  EXPECT_EQ(pc.scr.state.WinLeft, 10);
  EXPECT_EQ(pc.scr.state.WinBottom, 8);
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 11);
  EXPECT_EQ(pc.scr.CursorRowAbs(), 6);

  EXPECT_FALSE(lib.ShowOnTop(w)) << "already shown";
  EXPECT_FALSE(lib.ShowOnTop(nullptr));
  EXPECT_EQ(lib.HideTop(), w);
  EXPECT_EQ(pc.Cells(), before);
  EXPECT_EQ(lib.HideTop(), nullptr);
  EXPECT_EQ(lib.TopWindow, nullptr);
}

TEST_F(Stack, HidingTheUpperWindowGivesBackTheLowerOnesContext) {
  TextWindow* a = Make(5, 3, 40, 15);
  TextWindow* b = Make(20, 8, 60, 20);
  ASSERT_TRUE(lib.ShowOnTop(a));
  pc.scr.ConsoleWrite("text in A");
  // A shape other than the starting one shows that the cursor's shape is saved with the context,
  // not just its position.
  pc.scr.SetCursorShape(2, 5);
  const auto screen_a = pc.Cells();
  const auto state_a = pc.scr.state;
  const uint16_t cursor_a = pc.scr.CursorPosAbs(), shape_a = pc.scr.CursorShape();

  ASSERT_TRUE(lib.ShowOnTop(b));
  // Writing in b moves the cursor within b's own text area, so a's position must come from what
  // was saved.
  pc.scr.ConsoleWrite("text in B");
  EXPECT_EQ(lib.HideTop(), b);
  EXPECT_EQ(pc.Cells(), screen_a);
  EXPECT_EQ(pc.scr.state.CurrentAttr, state_a.CurrentAttr);
  EXPECT_EQ(pc.scr.state.WinLeft, state_a.WinLeft);
  EXPECT_EQ(pc.scr.state.WinTop, state_a.WinTop);
  EXPECT_EQ(pc.scr.state.WinRight, state_a.WinRight);
  EXPECT_EQ(pc.scr.state.WinBottom, state_a.WinBottom);
  EXPECT_EQ(pc.scr.CursorPosAbs(), cursor_a);
  EXPECT_EQ(pc.scr.CursorShape(), shape_a);
  EXPECT_EQ(lib.TopWindow, a);
}

TEST_F(Stack, KeptContentsSurviveAndClearedWindowsComeBackEmpty) {
  TextWindow* kept = Make(5, 3, 30, 10, true, true, true);
  TextWindow* plain = Make(40, 3, 70, 10, true, true, false);
  ASSERT_TRUE(lib.ShowOnTop(kept));
  pc.scr.ConsoleWrite("kept text");
  ASSERT_TRUE(lib.ShowOnTop(plain));
  pc.scr.ConsoleWrite("lost text");
  ASSERT_EQ(lib.HideTop(), plain);
  ASSERT_EQ(lib.HideTop(), kept);

  ASSERT_TRUE(lib.ShowOnTop(kept));
  // RowText is indexed from 0, so index 5 is column 6, the first text column inside the frame.
  EXPECT_EQ(pc.RowText(4).substr(5, 9), "kept text");
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 6 + 9) << "its own cursor comes back";
  ASSERT_TRUE(lib.ShowOnTop(plain));
  // Made without kept contents and with clearing on, the window comes back blank with its cursor
  // in the first text cell.
  EXPECT_EQ(pc.RowText(4).substr(40, 9), std::string(9, ' '));
  EXPECT_EQ(pc.scr.CursorColumnAbs(), 41);
  EXPECT_EQ(pc.scr.CursorRowAbs(), 4);
}

TEST_F(Stack, DimFrameWhileCoveredNormalFrameOnTop) {
  // Make takes the frame from this setting, so it has to be chosen before the windows are made.
  pc.scr.settings.FrameChars = screen::kDoubleLineFrame;
  TextWindow* a = Make(5, 3, 40, 15);
  TextWindow* b = Make(30, 10, 60, 20);
  lib.SetDimFrame(a, screen::kSingleLineFrame, 0x07, 0x07);
  EXPECT_TRUE(a->DimDiffers);
  ASSERT_TRUE(lib.ShowOnTop(a));
  EXPECT_EQ(pc.Cell(5, 3), 0x1E00 | 0xC9);
  ASSERT_TRUE(lib.ShowOnTop(b));
  // Showing b takes the top place from a, and a's frame is redrawn in its dim form.
  EXPECT_EQ(pc.Cell(5, 3), 0x0700 | 0xDA);
  EXPECT_EQ(pc.Cell(5, 4), 0x0700 | 0xB3);
  // In the 36 columns of a, the title starts (36 - 3) / 2 = 16 cells in, at column 21, so the T is
  // in column 22.
  EXPECT_EQ(pc.Cell(22, 3), 0x0700 | 'T') << "the title in the dim attribute";
  EXPECT_EQ(pc.Cell(30, 10), 0x1E00 | 0xC9) << "b drawn with its own frame";
  lib.HideTop();
  EXPECT_EQ(pc.Cell(5, 3), 0x1E00 | 0xC9);
  EXPECT_EQ(pc.Cell(40, 15), 0x1E00 | 0xBC);

  TextWindow* same = Make(1, 1, 3, 3);
  // A dim frame equal to the normal one leaves DimDiffers false, as there would be nothing to
  // redraw.
  lib.SetDimFrame(same, same->FrameSet, same->BorderAttr, same->TitleAttr);
  EXPECT_FALSE(same->DimDiffers);
}

TEST_F(Stack, ShadowsOfBothStylesAreDrawnAndTakenAway) {
  const auto before = pc.Cells();
  lib.settings.CastShadows = true;
  lib.settings.ShadowColor = 0x08;
  for (uint8_t style : std::initializer_list<uint8_t>{0, 1}) {
    SCOPED_TRACE(int(style));
    lib.settings.ShadowStyle = style;
    TextWindow* w = Make(10, 5, 20, 9);
    ASSERT_TRUE(w->HasShadow);
    ASSERT_TRUE(lib.ShowOnTop(w));
    // The shadow's depth sets both the width of the side strip and how far the bottom strip is
    // moved right: columns 11 to 21 for style 0, 12 to 22 for style 1.
    const int d = style == 0 ? 1 : 2;
    for (int x = 10 + d; x <= 20 + d; ++x) {
      const uint16_t under = before[size_t((10 - 1) * 80 + x - 1)];
      // Style 0 draws half blocks in the shadow colour; style 1 keeps the character from the old
      // screen and changes its attribute.
      EXPECT_EQ(pc.Cell(x, 10), style == 0 ? 0x08DF : ((under & 0xFF) | 0x0800)) << x;
    }
    for (int y = 6; y <= 9; ++y)
      for (int x = 21; x <= 20 + d; ++x) {
        const uint16_t under = before[size_t((y - 1) * 80 + x - 1)];
        EXPECT_EQ(pc.Cell(x, y), style == 0 ? 0x08DB : ((under & 0xFF) | 0x0800));
      }
    EXPECT_EQ(pc.Cell(10, 10), before[9 * 80 + 9]) << "the shadow is offset";
    // The side strip starts one row below the window's top, so the cell beside the top row keeps
    // its old content.
    EXPECT_EQ(pc.Cell(21, 5), before[4 * 80 + 20]);
    lib.HideTop();
    EXPECT_EQ(pc.Cells(), before);
    lib.FreeWindow(w);
  }
}

TEST_F(Stack, FreeWindowKeepsShownWindowsAndReleasesEverythingElse) {
  // Kept contents and a title give the window several buffers, each of which must be freed with
  // its exact size.
  TextWindow* w = Make(10, 5, 30, 12, true, true, true, "title");
  ASSERT_TRUE(lib.ShowOnTop(w));
  lib.FreeWindow(w);  // still on the stack: left alone
  EXPECT_EQ(lib.TopWindow, w);
  EXPECT_EQ(lib.HideTop(), w);
  lib.FreeWindow(w);
  lib.FreeWindow(nullptr);
  EXPECT_EQ(pc.heap.outstanding(), 0u);
  EXPECT_EQ(pc.heap.bad_frees, 0);
}

}  // namespace
}  // namespace windows
