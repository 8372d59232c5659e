/*
 * Builds a Frame from the display adapter's view: cells come from video memory at the start
 * address, the caret from the cursor address and scan lines. Sizes are clamped first, so the later
 * divisions by the column count cannot hit zero.
 */
#include "host/frontend/screen_reader.h"

#include <algorithm>

#include "pc/devices/video_card.h"

namespace frontend {

CaretShape ClassifyCursor(uint8_t start, uint8_t end, int char_height) {
  if ((start & 0x60) == 0x20) return CaretShape::Hidden;  // cursor-off bits
  const int s = start & 0x1F, e = end & 0x1F;
  if (s > e || s >= char_height) return CaretShape::Hidden;
  const int lines = std::min(e, char_height - 1) - s + 1;
  // Integer forms of three quarters and one third of the cell: with 16 lines, 12 or more make a
  // Block, 6 to 11 a Half, and fewer an Underline.
  if (lines * 4 >= char_height * 3) return CaretShape::Block;
  if (lines * 3 >= char_height) return CaretShape::Half;
  return CaretShape::Underline;
}

namespace {

// What the display adapter's registers say the monitor shows.
Frame FromView(pc::Pc& pc, const pc::DisplayView& v) {
  const int cols = std::clamp(v.columns, 1, 132), rows = std::clamp(v.rows, 1, 60);
  Frame f(cols, rows);
  pc::Memory& mem = pc.mem();
  if (v.text) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const uint16_t off = uint16_t((v.start + r * cols + c) * 2);
        f.at(r, c) = Cell{mem.Read8(pc::FarPtr{v.segment, off}),
                          mem.Read8(pc::FarPtr{v.segment, uint16_t(off + 1)})};
      }
  }
  f.style.mono = v.segment == 0xB000 && pc.config().adapter != pc::Adapter::InColor;
  f.style.blink = v.blink;
  // The 16-bit wrap turns a cursor before the start address into a large cell number: start 80 and
  // cursor 79 give 65535, row 819 at 80 columns, which is then hidden as below the screen.
  const int cell = int(uint16_t(v.cursor - v.start));
  f.caret.row = cell / cols;
  f.caret.col = cell % cols;
  f.caret.shape = v.cursor_hidden || !v.text
                      ? CaretShape::Hidden
                      : ClassifyCursor(v.cursor_start, v.cursor_end, v.char_height);
  if (f.caret.row >= rows) f.caret.shape = CaretShape::Hidden;
  return f;
}

}  // namespace

Frame ReadFrame(pc::Pc& pc) {
  // Every PC has its display adapter (AddDevices); without one there is no picture.
  if (const pc::VideoCard* card = pc.Find<pc::VideoCard>()) return FromView(pc, card->View());
  return Frame(80, 25);
}

}  // namespace frontend
