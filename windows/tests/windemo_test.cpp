// The window demonstration over a screen unit: where its windows go, that
// a key ends it with every window closed and the screen as it was, the
// fatal path, and the refused start beside the other screen unit.
#include <gtest/gtest.h>

#include "windows/tests/test_pc.h"
#include "windows/windemo.h"

namespace windows {
namespace {

using testing::TestPc;

// The limits follow from the ranges CreateWindow draws from on an 80 by 25 screen. Widths are 13
// plus 0 to 25, heights 4 plus 0 to 15, and a draw that leaves columns 2 to 79 or rows 2 to 23 is
// repeated. Each tick count gives another seed.
TEST(WinDemo, WindowsStayWithinTheirLimits) {
  for (uint32_t ticks : {0u, 12345u, 987654u}) {
    SCOPED_TRACE(ticks);
    TestPc pc;
    pc.m.mem().Write32(pc::FarPtr{0x40, 0x6C}, ticks);
    WindowLibrary lib(pc.scr);
    WinDemo demo(pc.scr, lib);
    ASSERT_TRUE(demo.Start());
    // The background window counts too, below the nine demo windows.
    EXPECT_EQ(lib.WindowList().size(), 10u);
    EXPECT_EQ(lib.TopWindow, demo.DemoWindows()[8]);
    EXPECT_EQ(pc.RowText(1).substr(21, 37), " Brindleworks BWWINDOW Demonstration ");
    for (const TextWindow* w : demo.DemoWindows()) {
      EXPECT_GE(w->Width(), 13);
      EXPECT_LE(w->Width(), 38);
      EXPECT_GE(w->Height(), 4);
      EXPECT_LE(w->Height(), 19);
      EXPECT_GE(w->Left, 2);
      EXPECT_LE(w->Right, 79);
      EXPECT_GE(w->Top, 2);
      EXPECT_LE(w->Bottom, 23);
      EXPECT_NE(w->BodyAttr & 0x0F, w->BodyAttr >> 4);
      EXPECT_TRUE(w->KeepContents && w->DimDiffers);
    }
    // Odd windows show part of the picture. InLeft is 1-based and the row text 0-based, hence the
    // minus one.
    const TextWindow& odd = *demo.DemoWindows()[7];
    EXPECT_NE(pc.RowText(odd.InTop).find_first_not_of(' ', odd.InLeft - 1), std::string::npos);
  }
}

// A key of 0x0000 still counts as a key, because TestPc holds it in an optional.
struct Ending {
  const char* name;
  uint8_t columns, rows, display_code;
  uint16_t key;
  uint16_t underline;  // the 8x8 font of 50 rows has its own
};

class DemoRun : public ::testing::TestWithParam<Ending> {};

// The key is held back until 5000 ms of virtual time, so the dance runs that long before End
// closes the windows. The pattern's neighbouring cells differ, so a cell put back one place off
// would show.
TEST_P(DemoRun, AKeyEndsItAndTheScreenComesBack) {
  const Ending& e = GetParam();
  TestPc pc(e.columns, e.rows, e.display_code);
  pc.Pattern();
  const auto before = pc.Cells();
  pc.key = e.key;
  pc.key_at_ms = 5000;
  EXPECT_EQ(RunWinDemo(pc.scr), 0);
  EXPECT_GE(pc.NowMs(), 5000);
  EXPECT_EQ(pc.Cells(), before);
  EXPECT_FALSE(pc.key.has_value()) << "the key was read";
  EXPECT_EQ(pc.scr.CursorShape(), e.underline);
  EXPECT_TRUE(pc.speaker.tones().empty());
  EXPECT_EQ(pc.heap.outstanding(), 1u) << "only the off-screen picture, which lives to the end";
  EXPECT_EQ(pc.heap.bad_frees, 0);
  EXPECT_EQ(pc.scr.state.AvoidSnow, e.display_code == 2);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DemoRun,
    ::testing::Values(Ending{"Vga80x25", 80, 25, 8, 0x2D78, 0x0607},
                      Ending{"Vga80x50", 80, 50, 8, 0x2D78, 0x0507},
                      Ending{"Cga80x25", 80, 25, 2, 0x2D78, 0x0607},
                      Ending{"CtrlBreakIsJustAKey", 80, 25, 8, 0x0000, 0x0607}),
    [](const ::testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });

// The heap grants 0, 3 or 30 allocations and then refuses, so memory runs out at different points.
// Fatal must still leave only its message.
TEST(WinDemo, ShortMemoryIsFatal) {
  for (int ok : {0, 3, 30}) {
    SCOPED_TRACE(ok);
    TestPc pc;
    pc.Pattern();
    pc.heap.fail_after = ok;
    EXPECT_EQ(RunWinDemo(pc.scr), 1);
    EXPECT_EQ(pc.RowText(1).substr(0, 19), "Insufficient Memory");
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(pc.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(pc.Cell(1, 1) >> 8, pc.scr.state.StartupAttr);
  }
}

// Start returns on this refusal without calling Fatal, so the message comes from StartWindows.
TEST(WinDemo, RefusesToStartBesideTheOtherScreenUnit) {
  TestPc pc;
  pc.scr.settings.ScreenUnitFlags = kScreenUnitFlag;
  EXPECT_EQ(RunWinDemo(pc.scr), 1);
  EXPECT_EQ(pc.RowText(1).substr(0, 26), "BWWINDOW/BWSCREEN conflict");
}

}  // namespace
}  // namespace windows
