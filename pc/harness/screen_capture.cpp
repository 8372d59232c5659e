/*
 * Reads the text screen straight from emulated memory. ReadGeometry turns BIOS data area fields
 * into a ScreenGeometry, and the row and cell readers address video memory through that value
 * alone, so a geometry taken before a mode or page change still describes the old screen. Callers
 * keep row and column within the geometry.
 */
#include "pc/harness/screen_capture.h"

#include "pc/abi/bda.h"
#include "pc/devices/adapter_traits.h"
#include "pc/text/cp437.h"

namespace pc {

namespace {
constexpr uint8_t kMonoMode = 0x07;
constexpr uint8_t kCursorHidden = 0x20;

// A cell is two bytes, character then attribute: with 80 columns and page start 0, row 1, column 2
// lies at offset 164.
FarPtr Cell(const ScreenGeometry& g, int row, int column) {
  return FarPtr{g.segment, uint16_t(g.page_start + (row * g.columns + column) * 2)};
}
}  // namespace

ScreenGeometry ReadGeometry(const Memory& mem, Adapter adapter) {
  ScreenGeometry g;
  g.segment = mem.Read8(bda::At(bda::kVideoMode)) == kMonoMode ? 0xB000 : 0xB800;
  const uint16_t columns = mem.Read16(bda::At(bda::kColumns));
  // A width of 0 or above 132 leaves the default of 80.
  if (columns != 0 && columns <= 132) g.columns = columns;
  const uint8_t rows_minus_1 = mem.Read8(bda::At(bda::kRowsMinus1));
  // The byte holds the last row's number, so 24 gives 25 rows.
  if (TraitsOf(adapter).keeps_row_count() && rows_minus_1 != 0) g.rows = rows_minus_1 + 1;
  g.page_start = mem.Read16(bda::At(bda::kPageStart));
  return g;
}

std::string RowText(const Memory& mem, const ScreenGeometry& g, int row) {
  std::string out;
  for (int c = 0; c < g.columns; ++c) cp437::AppendUtf8(out, cp437::ToUnicode(CellChar(mem, g, row, c)));
  return out;
}

std::vector<uint8_t> RowAttributes(const Memory& mem, const ScreenGeometry& g, int row) {
  std::vector<uint8_t> out;
  for (int c = 0; c < g.columns; ++c) out.push_back(CellAttribute(mem, g, row, c));
  return out;
}

uint8_t CellChar(const Memory& mem, const ScreenGeometry& g, int row, int column) {
  return mem.Read8(Cell(g, row, column));
}

uint8_t CellAttribute(const Memory& mem, const ScreenGeometry& g, int row, int column) {
  return mem.Read8(Cell(g, row, column).Plus(1));
}

CursorState ReadCursor(const Memory& mem) {
  CursorState c;
  // The mask keeps the index within the eight cursor words, one per page.
  const uint8_t page = mem.Read8(bda::At(bda::kActivePage)) & 7;
  const uint16_t pos = mem.Read16(bda::At(uint16_t(bda::kCursorPos + 2 * page)));
  // The row is the high byte: 0x0C05 is row 12, column 5.
  c.row = pos >> 8;
  c.column = pos & 0xFF;
  const uint16_t shape = mem.Read16(bda::At(bda::kCursorShape));
  c.start = uint8_t(shape >> 8);
  c.end = uint8_t(shape);
  c.visible = !(c.start & kCursorHidden);
  return c;
}

}  // namespace pc
