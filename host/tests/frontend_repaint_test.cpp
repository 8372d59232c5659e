// Repaint by damage over a recording display, and what the terminal
// display writes for it.
#include <gtest/gtest.h>

#include <string>

#include "host/frontend/ansi_display.h"
#include "host/frontend/recording_display.h"
#include "host/frontend/repaint.h"

namespace frontend {
namespace {

Frame Sample() {
  Frame f(80, 25);
  const std::string text = "C:\\>dir";
  for (size_t i = 0; i < text.size(); ++i) f.at(0, int(i)).ch = uint8_t(text[i]);
  f.caret = {0, 7, CaretShape::Underline};
  return f;
}

TEST(Repaint, FirstFrameIsDrawnWholeThenOnlyChanges) {
  Repainter rp;
  RecordingDisplay d;
  Frame f = Sample();
  EXPECT_TRUE(rp.Paint(f, d));
  EXPECT_EQ(d.resets, 1);
  EXPECT_EQ(d.runs.size(), 25u);
  EXPECT_EQ(d.flushes, 1);
  EXPECT_EQ(d.grid.cells, f.cells);
  EXPECT_EQ(d.grid.caret, f.caret);

  // Nothing changed: nothing is written, not even a flush.
  d.ClearLog();
  EXPECT_FALSE(rp.Paint(f, d));
  EXPECT_TRUE(d.runs.empty());
  EXPECT_EQ(d.caret_moves + d.flushes, 0);

  // One cell: one run of one cell.
  d.ClearLog();
  f.at(12, 40) = Cell{'X', 0x1E};
  EXPECT_TRUE(rp.Paint(f, d));
  ASSERT_EQ(d.runs.size(), 1u);
  EXPECT_EQ(d.runs[0].row, 12);
  EXPECT_EQ(d.runs[0].col, 40);
  EXPECT_EQ(d.runs[0].size, 1);
  EXPECT_EQ(d.flushes, 1);
  EXPECT_EQ(d.grid.cells, f.cells);
}

TEST(Repaint, NearbyChangesMergeAndFarOnesStaySeparate) {
  Repainter rp;
  RecordingDisplay d;
  Frame f = Sample();
  rp.Paint(f, d);
  d.ClearLog();
  f.at(3, 10).ch = 'a';
  f.at(3, 10 + Repainter::kMergeGap + 1).ch = 'b';  // gap of kMergeGap: one run
  f.at(3, 60).ch = 'c';                              // far: its own run
  f.at(24, 79).ch = 'd';                             // the last cell of the screen
  rp.Paint(f, d);
  ASSERT_EQ(d.runs.size(), 3u);
  EXPECT_EQ(d.runs[0].col, 10);
  EXPECT_EQ(d.runs[0].size, Repainter::kMergeGap + 2);
  EXPECT_EQ(d.runs[1].col, 60);
  EXPECT_EQ(d.runs[2].row, 24);
  EXPECT_EQ(d.runs[2].col, 79);
  EXPECT_EQ(d.grid.cells, f.cells);
}

TEST(Repaint, CaretAloneAndStyleOrGeometryChanges) {
  Repainter rp;
  RecordingDisplay d;
  Frame f = Sample();
  rp.Paint(f, d);

  d.ClearLog();
  f.caret.col = 8;
  f.caret.shape = CaretShape::Block;
  EXPECT_TRUE(rp.Paint(f, d));
  EXPECT_TRUE(d.runs.empty());
  EXPECT_EQ(d.caret_moves, 1);
  EXPECT_EQ(d.grid.caret, f.caret);

  d.ClearLog();
  f.style.blink = false;  // bright backgrounds now: every cell looks different
  rp.Paint(f, d);
  EXPECT_EQ(d.resets, 1);
  EXPECT_EQ(d.runs.size(), 25u);

  d.ClearLog();
  Frame tall(80, 50);
  rp.Paint(tall, d);
  EXPECT_EQ(d.resets, 1);
  EXPECT_EQ(d.grid.rows, 50);
  EXPECT_EQ(d.runs.size(), 50u);
}

TEST(AnsiDisplay, AttributesTable) {
  struct Case {
    uint8_t attr;
    TextStyle style;
    ColorDepth depth;
    std::string sgr;
  };
  const TextStyle blink{false, true}, bright_bg{false, false}, mono{true, true};
  const std::vector<Case> cases = {
      {0x07, blink, ColorDepth::Ansi16, "\x1b[0;37;40m"},
      {0x1E, blink, ColorDepth::Ansi16, "\x1b[0;93;44m"},     // yellow on blue
      {0x4C, blink, ColorDepth::Ansi16, "\x1b[0;91;41m"},     // light red on red
      {0x8F, blink, ColorDepth::Ansi16, "\x1b[0;97;40;5m"},   // blinking
      {0x8F, bright_bg, ColorDepth::Ansi16, "\x1b[0;97;100m"},  // bright background
      {0x06, blink, ColorDepth::TrueColor, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},  // brown
      {0x17, blink, ColorDepth::Palette256, "\x1b[0;38;5;248;48;5;19m"},
      {0x07, mono, ColorDepth::Ansi16, "\x1b[0;37;40m"},
      {0x0F, mono, ColorDepth::Ansi16, "\x1b[0;97;40m"},      // bright
      {0x01, mono, ColorDepth::Ansi16, "\x1b[0;4;37;40m"},    // underline
      {0x09, mono, ColorDepth::TrueColor, "\x1b[0;4;97;40m"},  // bright underline
      {0x70, mono, ColorDepth::Ansi16, "\x1b[0;30;47m"},      // reverse
      {0x00, mono, ColorDepth::Ansi16, "\x1b[0;30;40m"},      // nothing shows
      {0x87, mono, ColorDepth::Ansi16, "\x1b[0;37;40;5m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AttributeSgr(c.attr, c.style, c.depth), c.sgr) << std::hex << int(c.attr);
}

TEST(AnsiDisplay, ColorDepthFromEnvironment) {
  EXPECT_EQ(DetectColorDepth("truecolor", "xterm"), ColorDepth::TrueColor);
  EXPECT_EQ(DetectColorDepth("24bit", "screen"), ColorDepth::TrueColor);
  EXPECT_EQ(DetectColorDepth("", "xterm-256color"), ColorDepth::Palette256);
  EXPECT_EQ(DetectColorDepth("", "linux"), ColorDepth::Ansi16);
}

TEST(AnsiDisplay, OneChangedCellIsAShortWriteAndGlyphsAreUtf8) {
  std::vector<std::string> writes;
  AnsiDisplay d(ColorDepth::Ansi16, [&](std::string_view s) { writes.emplace_back(s); });
  Repainter rp;
  Frame f = Sample();
  f.at(0, 0) = Cell{0xC9, 0x1F};  // box corner
  rp.Paint(f, d);
  ASSERT_EQ(writes.size(), 1u);  // the whole frame in one write
  EXPECT_NE(writes[0].find("\xe2\x95\x94"), std::string::npos);
  EXPECT_NE(writes[0].find("\x1b[3 q"), std::string::npos);  // underline caret

  writes.clear();
  rp.Paint(f, d);
  EXPECT_TRUE(writes.empty());

  f.at(10, 20).ch = 'Z';
  rp.Paint(f, d);
  ASSERT_EQ(writes.size(), 1u);
  // Move there, the glyph (its attribute is the one last drawn), back to the caret.
  EXPECT_EQ(writes[0], "\x1b[11;21HZ\x1b[1;8H");

  writes.clear();
  f.at(10, 21) = Cell{'Y', 0x4E};
  rp.Paint(f, d);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[11;22H\x1b[0;93;41mY\x1b[1;8H");

  writes.clear();
  f.caret.shape = CaretShape::Hidden;
  rp.Paint(f, d);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[?25l");
}

}  // namespace
}  // namespace frontend
