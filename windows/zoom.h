// The geometry and tones of the zoom effect: a window opens as a sequence
// of growing rectangles and closes as a sequence of shrinking ones. The
// longer axis moves one cell per step, the shorter proportionally less.
#pragma once

#include <cstdint>

#include "windows/types.h"

namespace windows {

struct ZoomRect {
  int left, top, right, bottom;
  friend bool operator==(const ZoomRect&, const ZoomRect&) = default;
};

struct ZoomPlan {
  int steps = 0;
  double dx = 0, dy = 0;
};

ZoomPlan PlanZoom(const TextWindow& w);
// The rectangle of step i; step 0 is the whole window.
ZoomRect ZoomStep(const TextWindow& w, const ZoomPlan& plan, int i);
// Tone of step i in hertz; 0 when it would be below what the speaker can
// sound (the steps of very wide windows), so that step is silent.
uint16_t ZoomToneHz(int i);

}  // namespace windows
