// A snapshot of the PC's text screen as the front end shows it: the cells
// (code page 437 character and attribute), how attributes are to be read,
// and the caret. The front end draws frames; it never reads video memory
// while it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frontend {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CaretShape : uint8_t { Hidden, Underline, Half, Block };

struct Caret {
  int row = 0;
  int col = 0;
  CaretShape shape = CaretShape::Underline;
  friend bool operator==(const Caret&, const Caret&) = default;
};

// How attribute bytes turn into looks.
struct TextStyle {
  // Monochrome adapters (MDA, Hercules) read attributes as underline,
  // bright and reverse instead of colours.
  bool mono = false;
  // Bit 7 of an attribute blinks (mode control blink bit set) or selects
  // a bright background.
  bool blink = true;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct Frame {
  int cols = 80;
  int rows = 25;
  std::vector<Cell> cells = std::vector<Cell>(size_t(80 * 25));
  Caret caret;
  TextStyle style;

  Frame() = default;
  Frame(int c, int r) : cols(c), rows(r), cells(size_t(c * r)) {}
  Cell& at(int row, int col) { return cells[size_t(row * cols + col)]; }
  const Cell& at(int row, int col) const { return cells[size_t(row * cols + col)]; }
};

}  // namespace frontend
