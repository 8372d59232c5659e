// The zoom effect: step counts and rectangles, left-out steps of long zooms,
// the rising and falling tones, and that opening and closing with a zoom
// leaves exactly the picture of a window without one.
#include <gtest/gtest.h>

#include "windows/library.h"
#include "windows/tests/test_pc.h"
#include "windows/zoom.h"

namespace windows {
namespace {

using testing::TestPc;

TextWindow Rect(uint8_t l, uint8_t t, uint8_t r, uint8_t b) {
  TextWindow w;
  w.Left = l;
  w.Top = t;
  w.Right = r;
  w.Bottom = b;
  return w;
}

TEST(ZoomPlan, StepsAndStepSizes) {
  const TextWindow w = Rect(1, 1, 20, 10);  // 20 x 10
  const ZoomPlan p = PlanZoom(w);
  EXPECT_EQ(p.steps, 9);
  EXPECT_DOUBLE_EQ(p.dx, 1.0);
  EXPECT_NEAR(p.dy, 4.45 / 9.45, 1e-12);
  EXPECT_EQ(ZoomStep(w, p, 0), (ZoomRect{1, 1, 20, 10}));
  EXPECT_EQ(ZoomStep(w, p, 8), (ZoomRect{9, 4, 12, 6}));

  const TextWindow tall = Rect(1, 1, 5, 20);  // the longer axis is the vertical one
  const ZoomPlan q = PlanZoom(tall);
  EXPECT_EQ(q.steps, 9);
  EXPECT_DOUBLE_EQ(q.dy, 1.0);
  EXPECT_NEAR(q.dx, 1.95 / 9.45, 1e-12);

  const TextWindow flat = Rect(1, 1, 10, 1);  // one row: the short axis barely moves
  const ZoomPlan f = PlanZoom(flat);
  EXPECT_EQ(f.steps, 4);  // round(4.45)
  EXPECT_NEAR(f.dy, (1.0 / 5) / 4.45, 1e-12);
}

TEST(ZoomPlan, TonesFallBelowTheSpeakerOnlyForVeryWideWindows) {
  EXPECT_EQ(ZoomToneHz(0), 1320);
  EXPECT_EQ(ZoomToneHz(8), 1320 - 280);
  EXPECT_EQ(ZoomToneHz(37), 1320 - 1295);
  EXPECT_EQ(ZoomToneHz(38), 0) << "-10 Hz: silent";
}

struct Zoom : ::testing::Test {
  TestPc pc;
  WindowLibrary lib{pc.scr};
  void SetUp() override {
    ASSERT_TRUE(lib.StartWindows());
    pc.Pattern();
    lib.settings.ZoomOpen = true;
    lib.settings.ZoomBeep = true;
    lib.settings.ZoomStepDelay = 15;
  }
  static uint32_t Divisor(int hz) { return uint32_t(1193180 / hz); }
};

TEST_F(Zoom, GrowAndShrinkStepsWithTheirTones) {
  struct Case {
    uint8_t right, bottom;
    std::vector<int> grow, shrink;
  } cases[] = {
      {20, 10, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {60, 20, {28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0},
       {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.right));
    TextWindow* w = nullptr;
    ASSERT_TRUE(lib.NewWindow(w, 1, 1, c.right, c.bottom, true, true, false, 0x1F, 0x1E, 0x1E, ""));
    size_t first = pc.speaker.tones().size();
    const double t0 = pc.NowMs();
    ASSERT_TRUE(lib.ShowOnTop(w));
    std::vector<uint32_t> want;
    for (int i : c.grow) want.push_back(Divisor(1320 - 35 * i));
    EXPECT_EQ(pc.ToneDivisors(first), want);
    EXPECT_FALSE(pc.speaker.sounding());
    EXPECT_NEAR(pc.NowMs() - t0, 15.0 * double(c.grow.size()), 0.5);

    first = pc.speaker.tones().size();
    lib.HideTop();
    want.clear();
    for (int i : c.shrink) want.push_back(Divisor(1320 - 35 * i));
    EXPECT_EQ(pc.ToneDivisors(first), want);
    EXPECT_FALSE(pc.speaker.sounding());
    lib.FreeWindow(w);
  }
}

TEST_F(Zoom, TheFinalPictureIsThatOfAWindowWithoutZoom) {
  const auto base = pc.Cells();
  lib.settings.CastShadows = true;
  lib.settings.ZoomBeep = false;
  TextWindow* zoomed = nullptr;
  ASSERT_TRUE(lib.NewWindow(zoomed, 7, 4, 50, 18, true, true, false, 0x2F, 0x2E, 0x2E, " Z "));
  ASSERT_TRUE(lib.ShowOnTop(zoomed));
  const auto shown_zoomed = pc.Cells();
  lib.HideTop();
  EXPECT_EQ(pc.Cells(), base);
  EXPECT_TRUE(pc.speaker.tones().empty()) << "no tone without ZoomBeep";

  lib.settings.ZoomOpen = false;
  TextWindow* plain = nullptr;
  ASSERT_TRUE(lib.NewWindow(plain, 7, 4, 50, 18, true, true, false, 0x2F, 0x2E, 0x2E, " Z "));
  EXPECT_FALSE(plain->Zoom);
  ASSERT_TRUE(lib.ShowOnTop(plain));
  EXPECT_EQ(pc.Cells(), shown_zoomed);
}

TEST_F(Zoom, TinyWindowsDoNotZoomAndWideOnesStaySilentAtFirst) {
  TextWindow* tiny = nullptr;
  ASSERT_TRUE(lib.NewWindow(tiny, 5, 5, 6, 6, false, true, false, 7, 7, 7, ""));
  EXPECT_FALSE(tiny->Zoom);

  // Steps long enough that the 60 Hz tone sounds a whole period of its wave
  // (the speaker drops shorter blips).
  lib.settings.ZoomStepDelay = 20;
  TextWindow* wide = nullptr;  // 80 columns: 39 steps
  ASSERT_TRUE(lib.NewWindow(wide, 1, 1, 80, 25, true, true, false, 7, 7, 7, ""));
  ASSERT_EQ(PlanZoom(*wide).steps, 39);
  ASSERT_TRUE(lib.ShowOnTop(wide));
  // Steps 38, 36, ...: the first one would be -10 Hz and is silent.
  const std::vector<uint32_t> divisors = pc.ToneDivisors();
  ASSERT_FALSE(divisors.empty());
  for (uint32_t d : divisors) EXPECT_LT(d, 65536u);
  EXPECT_EQ(divisors.front(), Divisor(1320 - 35 * 36));
}

}  // namespace
}  // namespace windows
