// The terminal display: draws cells as UTF-8 code page 437 glyphs with SGR
// colours, places the caret with CUP and shapes it with DECSCUSR. Output is
// collected per frame and handed to the sink in one piece on Flush, so the
// terminal never shows half a frame.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host/frontend/seams.h"

namespace frontend {

enum class ColorDepth { Ansi16, Palette256, TrueColor };

// What the environment says the terminal can show (COLORTERM, TERM).
ColorDepth DetectColorDepth(std::string_view colorterm, std::string_view term);

// The SGR sequence (ESC [ ... m) that shows an attribute byte.
std::string AttributeSgr(uint8_t attr, const TextStyle& style, ColorDepth depth);

class AnsiDisplay final : public Display {
 public:
  using Sink = std::function<void(std::string_view)>;
  AnsiDisplay(ColorDepth depth, Sink sink) : depth_(depth), sink_(std::move(sink)) {}

  // The terminal's own size; cells outside it are not drawn.
  void SetViewport(int cols, int rows) {
    view_cols_ = cols;
    view_rows_ = rows;
  }

  void Reset(int cols, int rows, const TextStyle& style) override;
  void WriteRun(int row, int col, std::span<const Cell> cells) override;
  void SetCaret(const Caret& caret) override;
  void Flush() override;

 private:
  void MoveTo(int row, int col);

  ColorDepth depth_;
  Sink sink_;
  std::string out_;
  std::array<std::string, 256> sgr_{};
  int view_cols_ = 1 << 14;
  int view_rows_ = 1 << 14;
  int cur_row_ = -1;  // where the terminal's cursor is; -1 when unknown
  int cur_col_ = -1;
  int cur_attr_ = -1;
  bool caret_visible_ = true;
  int caret_style_ = -1;  // last DECSCUSR parameter sent
};

}  // namespace frontend
