#include "host/frontend/screen_reader.h"

#include <algorithm>

#include "pc/abi/bda.h"
#include "pc/devices/video_card.h"

namespace frontend {

namespace {

bool KeepsRowCount(pc::Adapter a) {
  return a == pc::Adapter::Ega || a == pc::Adapter::EgaMono || a == pc::Adapter::Vga ||
         a == pc::Adapter::Mcga;
}

int DefaultCharHeight(pc::Adapter a) {
  switch (a) {
    case pc::Adapter::Cga:
      return 8;
    case pc::Adapter::Mcga:
    case pc::Adapter::Vga:
      return 16;
    default:
      return 14;
  }
}

}  // namespace

CaretShape ClassifyCursor(uint8_t start, uint8_t end, int char_height) {
  if ((start & 0x60) == 0x20) return CaretShape::Hidden;  // cursor-off bits
  const int s = start & 0x1F, e = end & 0x1F;
  if (s > e || s >= char_height) return CaretShape::Hidden;
  const int lines = std::min(e, char_height - 1) - s + 1;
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
  const int cell = int(uint16_t(v.cursor - v.start));
  f.caret.row = cell / cols;
  f.caret.col = cell % cols;
  f.caret.shape = v.cursor_hidden || !v.text
                      ? CaretShape::Hidden
                      : ClassifyCursor(v.cursor_start, v.cursor_end, v.char_height);
  if (f.caret.row >= rows) f.caret.shape = CaretShape::Hidden;
  return f;
}

// Without a display adapter's registers: what the BIOS data area says.
Frame FromDataArea(pc::Pc& pc) {
  namespace bda = pc::bda;
  pc::Memory& mem = pc.mem();
  const pc::Adapter adapter = pc.config().adapter;
  const uint8_t mode = mem.Read8(bda::At(bda::kVideoMode));
  int cols = mem.Read16(bda::At(bda::kColumns));
  int rows = KeepsRowCount(adapter) ? mem.Read8(bda::At(bda::kRowsMinus1)) + 1 : 25;
  // Before the BIOS has set a mode the data area is empty: show 80x25.
  if (cols < 1 || cols > 132) cols = 80;
  if (rows < 2 || rows > 60) rows = 25;

  Frame f(cols, rows);
  const uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
  const uint16_t page_start = mem.Read16(bda::At(bda::kPageStart));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const uint16_t off = uint16_t(page_start + (r * cols + c) * 2);
      f.at(r, c) = Cell{mem.Read8(pc::FarPtr{segment, off}),
                        mem.Read8(pc::FarPtr{segment, uint16_t(off + 1)})};
    }

  f.style.mono = mode == 7 && adapter != pc::Adapter::InColor;
  f.style.blink = (mem.Read8(bda::At(bda::kModeControl)) & 0x20) != 0;

  int char_height = DefaultCharHeight(adapter);
  if (KeepsRowCount(adapter)) {
    const int h = mem.Read16(bda::At(bda::kCharHeight));
    if (h >= 2 && h <= 32) char_height = h;
  }
  const uint8_t page = mem.Read8(bda::At(bda::kActivePage)) & 7;
  const uint16_t pos = mem.Read16(bda::At(uint16_t(bda::kCursorPos + page * 2)));
  const uint16_t shape = mem.Read16(bda::At(bda::kCursorShape));
  f.caret.row = pos >> 8;
  f.caret.col = pos & 0xFF;
  f.caret.shape = ClassifyCursor(uint8_t(shape >> 8), uint8_t(shape), char_height);
  if (f.caret.row >= rows || f.caret.col >= cols) f.caret.shape = CaretShape::Hidden;
  return f;
}

}  // namespace

Frame ReadFrame(pc::Pc& pc) {
  if (const pc::VideoCard* card = pc.Find<pc::VideoCard>()) return FromView(pc, card->View());
  return FromDataArea(pc);
}

}  // namespace frontend
