// The text screen as the BIOS data area describes it: video memory at B000h
// in mode 7 and B800h otherwise, columns from 0040:004A, rows from 0040:0084
// + 1 on adapters whose BIOS keeps that byte (MCGA, EGA, VGA) and 25
// otherwise, the active page's start from 0040:004E and its cursor from
// 0040:0050 and 0040:0060.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/core/memory.h"
#include "pc/pc.h"

namespace pc {

struct ScreenGeometry {
  uint16_t segment = 0xB800;
  int columns = 80;
  int rows = 25;
  uint16_t page_start = 0;
};

struct CursorState {
  int row = 0;     // 0-based
  int column = 0;  // 0-based
  uint8_t start = 0, end = 0;  // scan lines of the shape
  bool visible = true;         // start line without bit 5
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

ScreenGeometry ReadGeometry(const Memory& mem, Adapter adapter);
// One row's characters as UTF-8 (code page 437 glyphs), full width.
std::string RowText(const Memory& mem, const ScreenGeometry& g, int row);
// One row's attribute bytes.
std::vector<uint8_t> RowAttributes(const Memory& mem, const ScreenGeometry& g, int row);
uint8_t CellChar(const Memory& mem, const ScreenGeometry& g, int row, int column);
uint8_t CellAttribute(const Memory& mem, const ScreenGeometry& g, int row, int column);
CursorState ReadCursor(const Memory& mem);

}  // namespace pc
