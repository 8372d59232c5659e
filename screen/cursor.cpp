// The cursor: position through the BIOS, or straight through the BIOS data
// area and the CRT controller when WriteDirect says they agree; shapes that
// suit the mode and font.
#include "pc/abi/bda.h"
#include "pc/abi/crtc.h"
#include "screen/screen.h"

namespace screen {

// Takes zero-based screen coordinates and checks no bounds. The direct path must update both the
// BIOS data area, which GetCursorRaw reads back, and the controller, which shows the cursor.
void Screen::SetCursorRaw(uint8_t row, uint8_t column) {
  const uint16_t pos = uint16_t((row << 8) | column);
  if (state.WriteDirect && !state.ShadowBufferInUse) {
    SetBda16(uint16_t(pc::bda::kCursorPos + 2 * state.Page), pos);
    // The page start is in bytes but the controller counts cells, hence the division by 2. Row 1,
    // column 2 with 80 columns and a page start of 4096 gives 2130, or 0x0852, sent as 0x08 and
    // 0x52.
    const uint16_t location =
        uint16_t(((row * state.Columns + column) * 2 + Bda16(pc::bda::kPageStart)) / 2);
    const uint16_t crtc = Bda16(pc::bda::kCrtcPort);
    // The controller's index port selects a register and the next port takes its value, so each
    // index must go out before its data byte.
    m_.Out(crtc, pc::abi::crtc::kCursorHigh);
    m_.Out(uint16_t(crtc + 1), uint8_t(location >> 8));
    m_.Out(crtc, pc::abi::crtc::kCursorLow);
    m_.Out(uint16_t(crtc + 1), uint8_t(location));
    return;
  }
  pc::Regs q = CallRegs();
  q.ax = 0x0200;  // set cursor position
  q.set_bh(state.Page);
  q.dx = pos;
  Int(0x10, q);
}

void Screen::GetCursorRaw(uint8_t& row, uint8_t& column, uint16_t& shape) {
  uint16_t pos;
  // The same condition as in SetCursorRaw, so a position is read from the place where it was
  // written.
  if (state.WriteDirect && !state.ShadowBufferInUse) {
    pos = Bda16(uint16_t(pc::bda::kCursorPos + 2 * state.Page));
    shape = Bda16(pc::bda::kCursorShape);
  } else {
    pc::Regs q = CallRegs();
    q.ax = 0x0300;  // read cursor position and shape
    q.set_bh(state.Page);
    Int(0x10, q);
    pos = q.dx;
    shape = q.cx;
  }
  row = uint8_t(pos >> 8);
  column = uint8_t(pos);
}

// Takes one-based coordinates relative to the window, column first: with WinTop 5, row 3 is screen
// row 7. A place outside the window leaves the cursor alone, but the owner check runs either way.
void Screen::CursorTo(uint8_t column, uint8_t row) {
  // 8-bit sums: row or column 0 wraps past 255 and is refused like any
  // other place outside the window.
  const int r = state.WinTop + row - 1;
  const int c = state.WinLeft + column - 1;
  if (row >= 1 && column >= 1 && r <= 255 && c <= 255 && r <= state.WinBottom &&
      c <= state.WinRight) {
    SetCursorRaw(uint8_t(r), uint8_t(c));
  }
  ConsoleOwnerCheck();
}

// One-based on the whole screen, with no window check; a 0 wraps to 255.
void Screen::CursorToAbs(uint8_t column, uint8_t row) {
  SetCursorRaw(uint8_t(row - 1), uint8_t(column - 1));
}

// The inverse of CursorTo. The result is cut to 8 bits, so a cursor two columns left of the window
// gives 255.
uint8_t Screen::CursorColumn() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  return uint8_t(column - state.WinLeft + 1);
}

uint8_t Screen::CursorRow() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  return uint8_t(row - state.WinTop + 1);
}

uint8_t Screen::CursorColumnAbs() { return uint8_t(CursorPosAbs()); }
uint8_t Screen::CursorRowAbs() { return uint8_t(CursorPosAbs() >> 8); }

// Packs the one-based row into the high byte and the column into the low byte: zero-based row 4,
// column 9 gives 0x050A.
uint16_t Screen::CursorPosAbs() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  return uint16_t(((row + 1) << 8) + column + 1);
}

// Goes through the BIOS even when WriteDirect lets positions bypass it.
void Screen::SetCursorShape(uint8_t start, uint8_t end) {
  pc::Regs q = CallRegs();
  q.ax = 0x0100;  // set cursor shape
  q.cx = uint16_t((start << 8) | end);
  Int(0x10, q);
}

uint16_t Screen::CursorShape() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  return shape;
}

// The 8x8 font flag is tested first and so wins over mode 7; the mode itself is the low byte of
// ModeWord.
CursorLines Screen::ShapeFor(CursorLines font8x8, CursorLines mono, CursorLines other) const {
  if (state.ModeWord & kFont8x8Flag) return font8x8;
  if (uint8_t(state.ModeWord) == 7) return mono;
  return other;
}

void Screen::UnderlineCursor() {
  // Scan lines count from the top of the character cell, so the lower start values in the two
  // methods below give taller cursors.
  const CursorLines s = ShapeFor({5, 7}, {0x0B, 0x0C}, {6, 7});
  SetCursorShape(s.start, s.end);
}

void Screen::HalfCursor() {
  const CursorLines s = ShapeFor({3, 7}, {9, 0x0C}, {5, 7});
  SetCursorShape(s.start, s.end);
}

void Screen::FullBlockCursor() {
  const CursorLines s = ShapeFor({0, 7}, {0, 0x0C}, {0, 7});
  SetCursorShape(s.start, s.end);
}

// The position is absolute, so it can be restored even if the window has changed in between.
void Screen::SaveCursor(uint16_t& position, uint16_t& shape) {
  position = CursorPosAbs();
  shape = CursorShape();
}

// Expects the packing SaveCursor produced: start line and row in the high bytes, end line and
// column in the low ones.
void Screen::RestoreCursor(uint16_t position, uint16_t shape) {
  SetCursorShape(uint8_t(shape >> 8), uint8_t(shape));
  CursorToAbs(uint8_t(position), uint8_t(position >> 8));
}

}  // namespace screen
