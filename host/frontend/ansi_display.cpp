/*
 * Turns PC text cells into terminal escape sequences, gathered in one string that goes to the sink
 * in a single piece. Resetting the display builds a table with the SGR sequence for each of the
 * 256 attribute bytes, so drawing a run costs a lookup only where the attribute changes. The
 * drawing methods share a record of the terminal's cursor place, current attribute and caret
 * state, and send only what differs from it; -1 means unknown and forces the next send. A reset
 * has to come before the first run, because until then the table holds empty strings.
 */
#include "host/frontend/ansi_display.h"

#include <algorithm>
#include <cstdlib>

#include "pc/text/cp437.h"

namespace frontend {

namespace {

// The adapters' 16 text colours as RGB.
constexpr std::array<uint32_t, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// PC colour order (blue is bit 0, red bit 2) to the ANSI order (red bit 0).
constexpr std::array<int, 8> kAnsiIndex = {0, 4, 2, 6, 1, 5, 3, 7};

// Nearest entry of the 256-colour palette's 6x6x6 cube or grey ramp.
int Nearest256(uint32_t rgb) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  // The cube's levels are unevenly spaced, so the nearest is searched for; on a tie the lower one
  // stays.
  auto level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
  const int ri = level(r), gi = level(g), bi = level(b);
  auto sq = [](int v) { return v * v; };
  const int cube_err = sq(kLevels[ri] - r) + sq(kLevels[gi] - g) + sq(kLevels[bi] - b);
  const int grey = (r + g + b) / 3;
  // The grey ramp runs from 8 to 238 in 24 steps of 10. Adding 5 rounds to the nearest step, and
  // the clamp holds greys beyond either end.
  const int gstep = std::clamp((grey - 8 + 5) / 10, 0, 23);
  const int gv = 8 + gstep * 10;
  const int grey_err = sq(gv - r) + sq(gv - g) + sq(gv - b);
  // The smaller squared error wins, and a tie goes to the cube. AAAAAAh is 170 per channel: the
  // cube's 175 errs by 75 in all, the ramp's 168 by 12, so the result is 232 + 16 = 248.
  return grey_err < cube_err ? 232 + gstep : 16 + 36 * ri + 6 * gi + bi;
}

// Appends the colour parameters alone; the caller supplies ESC [, the separators and the final m.
// pc_color must be 0 to 15, as it indexes the colour table. In 16 colours, PC colour 12 as a
// background gives 40 + 60 + 1 = 101.
void AppendColor(std::string& s, int pc_color, bool background, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::Ansi16: {
      const int base = (background ? 40 : 30) + (pc_color >= 8 ? 60 : 0);
      s += std::to_string(base + kAnsiIndex[size_t(pc_color & 7)]);
      return;
    }
    case ColorDepth::Palette256:
      s += background ? "48;5;" : "38;5;";
      s += std::to_string(Nearest256(kPcRgb[size_t(pc_color)]));
      return;
    case ColorDepth::TrueColor: {
      const uint32_t rgb = kPcRgb[size_t(pc_color)];
      s += background ? "48;2;" : "38;2;";
      s += std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
           std::to_string(rgb & 0xFF);
      return;
    }
  }
}

}  // namespace

// COLORTERM is looked at first, so it wins over a TERM that names only 256 colours.
ColorDepth DetectColorDepth(std::string_view colorterm, std::string_view term) {
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorDepth::TrueColor;
  if (term.find("256color") != std::string_view::npos) return ColorDepth::Palette256;
  return ColorDepth::Ansi16;
}

// The leading 0 clears all earlier looks, so each sequence is complete in itself and can follow
// any other without first undoing blink or underline.
std::string AttributeSgr(uint8_t attr, const TextStyle& style, ColorDepth depth) {
  std::string s = "\x1b[0";
  const bool bit7 = (attr & 0x80) != 0;
  if (style.mono) {
    // Monochrome attributes: 00h/08h/80h/88h show nothing, x70h is reverse
    // video, a foreground of 1 underlines, bit 3 is bright.
    const bool bright = (attr & 0x08) != 0;
    if ((attr & 0x77) == 0x00) {
      s += ";30;40";
    } else if ((attr & 0x77) == 0x70) {
      s += ";30;";
      s += (bit7 && !style.blink) ? "107" : "47";
    } else {
      if ((attr & 0x07) == 0x01) s += ";4";
      s += bright ? ";97;40" : ";37;40";
    }
    if (bit7 && style.blink) s += ";5";
    return s + 'm';
  }
  const int fg = attr & 0x0F;
  // With blink on, bit 7 is left out of the background: 9Fh is white on blue, blinking. With blink
  // off it is white on bright blue.
  const int bg = style.blink ? (attr >> 4) & 0x07 : (attr >> 4) & 0x0F;
  s += ';';
  AppendColor(s, fg, false, depth);
  s += ';';
  AppendColor(s, bg, true, depth);
  if (bit7 && style.blink) s += ";5";
  return s + 'm';
}

// The table depends on the style, so an attribute number remembered from before may now mean
// another sequence; forgetting it makes the next cell send its own. Caret visibility and shape are
// kept, since clearing the screen changes neither.
void AnsiDisplay::Reset(int, int, const TextStyle& style) {
  for (int a = 0; a < 256; ++a) sgr_[size_t(a)] = AttributeSgr(uint8_t(a), style, depth_);
  out_ += "\x1b[0m\x1b[2J";
  cur_row_ = cur_col_ = -1;
  cur_attr_ = -1;
}

void AnsiDisplay::MoveTo(int row, int col) {
  if (row == cur_row_ && col == cur_col_) return;
  out_ += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
  cur_row_ = row;
  cur_col_ = col;
}

// Clips on the right and at the bottom only, so row and col must not be negative.
void AnsiDisplay::WriteRun(int row, int col, std::span<const Cell> cells) {
  if (row >= view_rows_ || col >= view_cols_) return;
  const size_t n = std::min(cells.size(), size_t(view_cols_ - col));
  MoveTo(row, col);
  for (size_t i = 0; i < n; ++i) {
    if (cells[i].attr != cur_attr_) {
      out_ += sgr_[cells[i].attr];
      cur_attr_ = cells[i].attr;
    }
    pc::cp437::AppendUtf8(out_, pc::cp437::ToUnicode(cells[i].ch));
  }
  cur_col_ = col + int(n);
  // After the last column the terminal's cursor waits to wrap: its place
  // is no longer certain.
  if (cur_col_ >= view_cols_) cur_row_ = cur_col_ = -1;
}

// Drawing and the caret share the terminal's one cursor, so this belongs after the runs of a
// frame; a later run would carry the caret away with it.
void AnsiDisplay::SetCaret(const Caret& caret) {
  const bool visible = caret.shape != CaretShape::Hidden && caret.row < view_rows_ &&
                       caret.col < view_cols_ && caret.row >= 0 && caret.col >= 0;
  if (!visible) {
    if (caret_visible_) out_ += "\x1b[?25l";
    caret_visible_ = false;
    return;
  }
  MoveTo(caret.row, caret.col);
  // DECSCUSR: 1 blinking block, 3 blinking underline. A half-height PC
  // cursor shows as a block: terminals have nothing in between.
  const int style = caret.shape == CaretShape::Underline ? 3 : 1;
  if (style != caret_style_) {
    out_ += "\x1b[" + std::to_string(style) + " q";
    caret_style_ = style;
  }
  if (!caret_visible_) out_ += "\x1b[?25h";
  caret_visible_ = true;
}

void AnsiDisplay::Flush() {
  if (out_.empty()) return;
  // The sink gets a view of the buffer, which is cleared right after, so it must copy any bytes it
  // wants to keep.
  sink_(out_);
  out_.clear();
}

}  // namespace frontend
