// A terminal smaller than the PC's screen: which part of it is shown as the
// caret moves, and the hint row.
#include <gtest/gtest.h>

#include "host/frontend/viewport.h"

namespace frontend {
namespace {

TEST(Viewport, FollowsTheCaretAsLittleAsItMust) {
  struct Step {
    int caret_row, caret_col;
    int top, left;  // what is shown afterwards
  };
  // An 80x25 screen in a 60x11 terminal: 10 PC rows and 60 columns shown.
  const std::vector<Step> steps = {
      {0, 0, 0, 0},    {9, 59, 0, 0},   {10, 59, 1, 0},  {24, 60, 15, 1},
      {20, 79, 15, 20}, {5, 20, 5, 20}, {5, 0, 5, 0},
  };
  Viewport v;
  Frame screen(80, 25);
  for (const Step& s : steps) {
    screen.caret = {s.caret_row, s.caret_col, CaretShape::Underline};
    const Frame f = v.Apply(screen, {60, 11});
    EXPECT_EQ(v.top(), s.top) << s.caret_row << "," << s.caret_col;
    EXPECT_EQ(v.left(), s.left) << s.caret_row << "," << s.caret_col;
    EXPECT_EQ(f.cols, 60);
    EXPECT_EQ(f.rows, 11);
    EXPECT_EQ(f.caret.row, s.caret_row - s.top);
    EXPECT_EQ(f.caret.col, s.caret_col - s.left);
  }
}

TEST(Viewport, AScreenThatFitsIsShownAsItIs) {
  Viewport v;
  Frame screen(80, 25);
  screen.at(24, 79) = Cell{'x', 0x1F};
  screen.caret = {24, 79, CaretShape::Block};
  const Frame f = v.Apply(screen, {100, 30});
  EXPECT_EQ(f.cells, screen.cells);
  EXPECT_EQ(f.caret, screen.caret);
}

TEST(Viewport, TheHintSaysWhatIsShown) {
  Viewport v;
  Frame screen(80, 50);
  screen.caret = {49, 0, CaretShape::Underline};
  const Frame f = v.Apply(screen, {80, 25});
  std::string hint;
  for (int c = 0; c < f.cols; ++c) hint += char(f.at(24, c).ch);
  EXPECT_EQ(hint.substr(0, hint.find_last_not_of(' ') + 1),
            "terminal smaller: rows 27-50 of 80x50");
  EXPECT_EQ(f.at(24, 0).attr, 0x70);
}

}  // namespace
}  // namespace frontend
