// Zoom effect geometry and the grow and shrink effects on the screen.
#include "windows/zoom.h"

#include <cmath>

#include "windows/library.h"

namespace windows {

namespace {
constexpr int kToneBaseHz = 1320;
constexpr int kToneStepHz = 35;
constexpr int kLowestToneHz = 19;  // the screen unit ignores anything lower
// Zooms of more steps than this leave out every other step.
constexpr int kSkipAbove = 10;
}  // namespace

// For an 80 by 25 window the halves are 39.45 and 11.95, giving 39 steps, dx 1 and dy about 0.30.
ZoomPlan PlanZoom(const TextWindow& w) {
  const double hx = (w.Right - w.Left + 1) / 2.0 - 0.55;
  const double hy = (w.Bottom - w.Top + 1) / 2.0 - 0.55;
  const bool x_longer = hx >= hy;
  double big = x_longer ? hx : hy;
  double small = x_longer ? hy : hx;
  ZoomPlan plan;
  plan.steps = int(std::round(big));
  // A side of three cells or fewer has no room to shrink; this tiny positive value keeps its drift
  // too small to move an edge.
  if (small < 1.0) small = 1.0 / (plan.steps + 1);
  small = small / big;
  big = 1.0;
  plan.dx = x_longer ? big : small;
  plan.dy = x_longer ? small : big;
  return plan;
}

ZoomRect ZoomStep(const TextWindow& w, const ZoomPlan& plan, int i) {
  return ZoomRect{int(std::trunc(w.Left + i * plan.dx)), int(std::trunc(w.Top + i * plan.dy)),
                  int(std::round(w.Right - i * plan.dx)), int(std::round(w.Bottom - i * plan.dy))};
}

uint16_t ZoomToneHz(int i) {
  // Signed arithmetic lets the check catch negatives before the cast: step 37 gives 25, step 38
  // gives -10 and so 0.
  const int hz = kToneBaseHz - kToneStepHz * i;
  return hz < kLowestToneHz ? 0 : uint16_t(hz);
}

void WindowLibrary::Tone(const TextWindow& w, int step) {
  if (!w.ZoomTone) return;
  if (const uint16_t hz = ZoomToneHz(step)) {
    s_.StartTone(hz);
  } else {
    // Otherwise the previous step's tone would sound on through a silent step.
    s_.StopTone();
  }
}

void WindowLibrary::Grow(TextWindow& w) {
  const ZoomPlan plan = PlanZoom(w);
  for (int i = plan.steps - 1; i >= 0;) {
    const ZoomRect r = ZoomStep(w, plan, i);
    // An inverted rectangle would turn the blank count into a huge size_t.
    if (r.right >= r.left) {
      const std::string blanks(size_t(r.right - r.left + 1), ' ');
      for (int row = r.top; row <= r.bottom; ++row)
        s_.WriteAt(blanks, uint8_t(row), uint8_t(r.left), w.BodyAttr);
    }
    if (w.Framed)
      s_.DrawFrame(uint8_t(r.left), uint8_t(r.top), uint8_t(r.right), uint8_t(r.bottom),
                   w.BorderAttr, w.TitleAttr, "");
    Tone(w, i);
    // Past 1 the skip stops, so step 0, the full window, is always drawn: 12 steps run 11, 9, 7,
    // 5, 3, 1, 0.
    if (plan.steps > kSkipAbove && i > 1) --i;
    --i;
    s_.WaitMs(w.StepDelay);
  }
  if (w.ZoomTone) s_.StopTone();
}

void WindowLibrary::PutBackBand(const TextWindow& w, int left, int top, int right, int bottom) {
  // Bands are clipped to the window: only its own saved cells go back.
  if (left < w.Left) left = w.Left;
  if (top < w.Top) top = w.Top;
  if (right > w.Right) right = w.Right;
  if (bottom > w.Bottom) bottom = w.Bottom;
  if (left > right) return;
  const int width = w.Width();
  const auto& st = s_.state;
  for (int y = top; y <= bottom; ++y) {
    // Saved cells are packed at the window's width, two bytes each, while screen coordinates start
    // at 1. With Left 10, Top 5, width 20 and 80 columns, cell (12, 6) goes from offset 44 to 822.
    const pc::FarPtr from = w.Beneath.Plus(((y - w.Top) * width + (left - w.Left)) * 2);
    const pc::FarPtr to{st.ScreenSegment, uint16_t(((y - 1) * st.Columns + left - 1) * 2)};
    s_.CopyCells(from, to, uint16_t(right - left + 1));
  }
}

void WindowLibrary::Shrink(TextWindow& w) {
  const ZoomPlan plan = PlanZoom(w);
  ZoomRect prev{w.Left, w.Top, w.Right, w.Bottom};
  for (int i = 1; i < plan.steps;) {
    const ZoomRect now = ZoomStep(w, plan, i);
    // A one-row window keeps its row at every step, so these bands would restore all of it at
    // once.
    if (w.Top != w.Bottom) {
      PutBackBand(w, prev.left, prev.top, prev.right, now.top);
      PutBackBand(w, prev.left, now.bottom, prev.right, prev.bottom);
    }
    if (w.Left != w.Right) {
      PutBackBand(w, prev.left, now.top, now.left, now.bottom);
      PutBackBand(w, now.right, now.top, prev.right, now.bottom);
    }
    // Drawn after the bands, because they include the new rectangle's own edges.
    if (w.Framed)
      s_.DrawFrame(uint8_t(now.left), uint8_t(now.top), uint8_t(now.right), uint8_t(now.bottom),
                   w.BorderAttr, w.TitleAttr, "");
    prev = now;
    Tone(w, i);
    // The bound keeps the last step, steps - 1, from being skipped: 39 steps end 35, 37, 38.
    if (plan.steps > kSkipAbove && i < plan.steps - 2) ++i;
    ++i;
    s_.WaitMs(w.StepDelay);
  }
  if (w.ZoomTone) s_.StopTone();
}

}  // namespace windows
