/*
 * Cuts out of a PC screen the window that a smaller terminal can show. The window's origin is kept
 * between calls: a visible caret pulls it along, and it is then clamped to the screen. With two
 * terminal rows or more, the last one is given up for the hint.
 */
#include "host/frontend/viewport.h"

#include <algorithm>

namespace frontend {

namespace {

constexpr uint8_t kHintAttr = 0x70;  // black on grey, apart from the PC's screen

// Moves `first` as little as possible so that `at` lies in [first, first + shown).
int Follow(int first, int at, int shown, int total) {
  if (at < first) first = at;
  // A 25-row screen with 19 rows shown and the caret on row 24 gives first = 24 - 19 + 1 = 6,
  // which is also the clamp's upper bound.
  if (at >= first + shown) first = at - shown + 1;
  return std::clamp(first, 0, std::max(0, total - shown));
}

}  // namespace

std::string SmallerTerminalHint(const Frame& screen, ConsoleSize size, int top, int left) {
  // Has to agree with the row count in Apply, or the hint names the wrong range.
  const int rows = std::min(screen.rows, std::max(1, size.rows - 1));
  const int cols = std::min(screen.cols, size.cols);
  std::string s = "terminal smaller: rows " + std::to_string(top + 1) + "-" +
                  std::to_string(top + rows);
  if (cols < screen.cols)
    s += ", cols " + std::to_string(left + 1) + "-" + std::to_string(left + cols);
  return s + " of " + std::to_string(screen.cols) + "x" + std::to_string(screen.rows);
}

Frame Viewport::Apply(const Frame& screen, ConsoleSize size) {
  if (screen.cols <= size.cols && screen.rows <= size.rows) {
    top_ = left_ = 0;
    return screen;
  }
  const int cols = std::max(1, std::min(screen.cols, size.cols));
  const bool hint = size.rows >= 2;
  const int rows = std::max(1, std::min(screen.rows, size.rows - (hint ? 1 : 0)));
  const bool caret_on = screen.caret.shape != CaretShape::Hidden;
  if (caret_on) {
    top_ = Follow(top_, screen.caret.row, rows, screen.rows);
    left_ = Follow(left_, screen.caret.col, cols, screen.cols);
  }
  // A hidden caret skips Follow, so an origin left from another screen or terminal size is brought
  // into range here.
  top_ = std::clamp(top_, 0, screen.rows - rows);
  left_ = std::clamp(left_, 0, screen.cols - cols);

  Frame view(cols, rows + (hint ? 1 : 0));
  view.style = screen.style;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) view.at(r, c) = screen.at(top_ + r, left_ + c);
  view.caret = screen.caret;
  view.caret.row -= top_;
  view.caret.col -= left_;
  if (view.caret.row < 0 || view.caret.row >= rows || view.caret.col < 0 || view.caret.col >= cols)
    view.caret.shape = CaretShape::Hidden;
  if (hint) {
    const std::string text = SmallerTerminalHint(screen, size, top_, left_);
    // Text longer than the row is cut, shorter text is padded with blanks.
    for (int c = 0; c < cols; ++c)
      view.at(rows, c) = Cell{uint8_t(size_t(c) < text.size() ? text[size_t(c)] : ' '), kHintAttr};
  }
  return view;
}

}  // namespace frontend
