// A terminal smaller than the PC's screen shows the part around the caret:
// the view moves only as far as it must to keep the caret inside, and the
// last terminal row says that the terminal is smaller. Whatever is drawn on
// the view (the machine menu, the status line) is inside the terminal.
#pragma once

#include <string>

#include "host/frontend/frame.h"
#include "host/frontend/seams.h"

namespace frontend {

class Viewport {
 public:
  // The frame to draw in a terminal of `size`: `screen` itself when it fits.
  Frame Apply(const Frame& screen, ConsoleSize size);
  // The first PC row and column shown.
  int top() const { return top_; }
  int left() const { return left_; }

 private:
  int top_ = 0;
  int left_ = 0;
};

// The hint row's text for a terminal of `size` showing `screen` from top/left.
std::string SmallerTerminalHint(const Frame& screen, ConsoleSize size, int top, int left);

}  // namespace frontend
