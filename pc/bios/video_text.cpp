// INT 10h text functions: cursor, pages, scrolling, reading and writing
// characters, teletype output and the mode query.
#include <algorithm>

#include "pc/abi/bda.h"
#include "pc/abi/crtc.h"
#include "pc/bios/video_bios.h"

namespace pc {

namespace {
FarPtr CursorField(uint8_t page) { return bda::At(uint16_t(bda::kCursorPos + 2 * (page & 7))); }
}  // namespace

// 01h: cursor shape, CH start line (bit 5 hides it), CL end line.
void VideoBios::SetCursorShape(Regs& r) {
  mem_.Write16(bda::At(bda::kCursorShape), r.cx);
  ProgramCursorShape();
}

// 02h: cursor position of page BH: DH row, DL column.
void VideoBios::SetCursorPos(Regs& r) {
  mem_.Write16(CursorField(r.bh()), r.dx);
  if ((r.bh() & 7) == Current().page) ProgramCursorLocation();
}

// 03h: cursor position of page BH in DX, the cursor shape in CX.
void VideoBios::GetCursorPos(Regs& r) {
  r.dx = mem_.Read16(CursorField(r.bh()));
  r.cx = mem_.Read16(bda::At(bda::kCursorShape));
}

// 05h: active display page AL (ignored beyond the mode's pages).
void VideoBios::SetActivePage(Regs& r) {
  const Screen s = Current();
  if (r.al() >= Pages(s.mode)) return;
  const uint16_t start = uint16_t(r.al() * s.page_size);
  mem_.Write8(bda::At(bda::kActivePage), r.al());
  mem_.Write16(bda::At(bda::kPageStart), start);
  SetCrtc(abi::crtc::kStartHigh, uint8_t((start / 2) >> 8));
  SetCrtc(abi::crtc::kStartLow, uint8_t(start / 2));
  ProgramCursorLocation();
}

// Scrolls the window CH,CL-DH,DL of the active page by AL lines (0: clear),
// filling with blanks in attribute BH.
void VideoBios::ScrollWindow(bool up, Regs& r) {
  const Screen s = Current();
  if (!s.text) return;
  const int top = r.ch(), left = r.cl();
  const int bottom = std::min<int>(r.dh(), s.rows - 1), right = std::min<int>(r.dl(), s.columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int lines = r.al() == 0 || r.al() >= height ? height : r.al();
  const uint16_t blank = uint16_t(r.bh() << 8 | ' ');
  auto move_row = [&](int from, int to) {
    for (int c = left; c <= right; ++c)
      mem_.Write16(Cell(s, s.page, to, c), mem_.Read16(Cell(s, s.page, from, c)));
  };
  auto blank_row = [&](int row) {
    for (int c = left; c <= right; ++c) mem_.Write16(Cell(s, s.page, row, c), blank);
  };
  if (up) {
    for (int row = top; row + lines <= bottom; ++row) move_row(row + lines, row);
    for (int row = bottom - lines + 1; row <= bottom; ++row) blank_row(row);
  } else {
    for (int row = bottom; row - lines >= top; --row) move_row(row - lines, row);
    for (int row = top; row < top + lines; ++row) blank_row(row);
  }
}

// 06h: scroll the window up.
void VideoBios::ScrollUp(Regs& r) { ScrollWindow(true, r); }
// 07h: scroll the window down.
void VideoBios::ScrollDown(Regs& r) { ScrollWindow(false, r); }

// 08h: character (AL) and attribute (AH) at the cursor of page BH.
void VideoBios::ReadCell(Regs& r) {
  const Screen s = Current();
  if (!s.text) {
    r.ax = 0;
    return;
  }
  const uint16_t pos = mem_.Read16(CursorField(r.bh()));
  r.ax = mem_.Read16(Cell(s, r.bh() & 7, pos >> 8, pos & 0xFF));
}

// 09h: CX copies of character AL with attribute BL from the cursor of page
// BH on; the cursor does not move.
void VideoBios::WriteCells(Regs& r) {
  const Screen s = Current();
  if (!s.text) return;
  const uint16_t pos = mem_.Read16(CursorField(r.bh()));
  const FarPtr at = Cell(s, r.bh() & 7, pos >> 8, pos & 0xFF);
  for (int i = 0; i < r.cx; ++i) mem_.Write16(at.Plus(2 * i), uint16_t(r.bl() << 8 | r.al()));
}

// 0Ah: CX copies of character AL, attributes left as they are.
void VideoBios::WriteChars(Regs& r) {
  const Screen s = Current();
  if (!s.text) return;
  const uint16_t pos = mem_.Read16(CursorField(r.bh()));
  const FarPtr at = Cell(s, r.bh() & 7, pos >> 8, pos & 0xFF);
  for (int i = 0; i < r.cx; ++i) mem_.Write8(at.Plus(2 * i), r.al());
}

// 0Eh: teletype output of AL on the active page: bell, backspace, carriage
// return and line feed act; other characters are written (keeping the
// attribute) and the cursor advances, wrapping and scrolling at the end.
void VideoBios::Teletype(Regs& r) {
  const Screen s = Current();
  const FarPtr field = CursorField(s.page);
  const uint16_t pos = mem_.Read16(field);
  int row = pos >> 8, col = pos & 0xFF;
  bool feed = false;
  switch (r.al()) {
    case 0x07:
      Beep();
      return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0D:
      col = 0;
      break;
    case 0x0A:
      feed = true;
      break;
    default:
      if (s.text) mem_.Write8(Cell(s, s.page, row, col), r.al());
      if (++col >= s.columns) {
        col = 0;
        feed = true;
      }
      break;
  }
  if (feed && ++row >= s.rows) {
    row = s.rows - 1;
    // The new line takes the attribute found at the cursor.
    Regs q;
    q.ax = 0x0601;
    q.bx = uint16_t(s.text ? mem_.Read8(Cell(s, s.page, row, col).Plus(1)) << 8 : 0);
    q.cx = 0;
    q.dx = uint16_t((s.rows - 1) << 8 | (s.columns - 1));
    ScrollWindow(true, q);
  }
  mem_.Write16(field, uint16_t(row << 8 | col));
  ProgramCursorLocation();
}

// 0Fh: AL mode (bit 7: memory kept at the last mode set, EGA and VGA), AH
// columns, BH active page.
void VideoBios::GetMode(Regs& r) {
  const Screen s = Current();
  uint8_t mode = s.mode;
  if (traits_.ega_class) mode = uint8_t(mode | (mem_.Read8(bda::At(bda::kEgaInfo)) & video::kEgaKeepMemory));
  r.set_al(mode);
  r.set_ah(uint8_t(s.columns));
  r.set_bh(s.page);
}

}  // namespace pc
