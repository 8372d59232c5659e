// Repaint by damage: compares each frame with the one drawn before and
// sends the display only the changed ranges of each row, then the caret,
// then one flush. Nothing changed means nothing is written.
#pragma once

#include <optional>

#include "host/frontend/frame.h"
#include "host/frontend/seams.h"

namespace frontend {

class Repainter {
 public:
  // Unchanged cells between two changed ones are sent along with them when
  // the gap is at most this wide (cheaper than moving the terminal cursor).
  static constexpr int kMergeGap = 4;

  // Draws `frame` on `display`; returns whether anything was sent.
  bool Paint(const Frame& frame, Display& display);
  // The next Paint draws everything (after the terminal was disturbed).
  void Invalidate() { last_.reset(); }

 private:
  std::optional<Frame> last_;
};

}  // namespace frontend
