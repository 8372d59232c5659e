// Off-screen text screens: blocks laid out like video memory that the
// screen unit's writers can be aimed at, and from which a window-sized part
// is copied into the current text window.
#include <algorithm>

#include "windows/library.h"

namespace windows {

namespace {
constexpr uint32_t kMaxOffScreenBytes = 65520;
constexpr uint16_t kMaxAimedSide = 255;  // the writers take 8-bit rows and columns
}  // namespace

bool WindowLibrary::NewOffScreen(OffScreen& o, uint16_t rows, uint16_t columns) {
  o = OffScreen{};
  if (rows == 0 || columns == 0) return false;
  const uint32_t size = uint32_t(rows) * 2 * columns;
  if (size > kMaxOffScreenBytes) return false;
  pc::FarPtr block{};
  if (!Allocate(block, size + 15)) return false;
  o.Segment = uint16_t((block.Linear() + 15) >> 4);
  o.Rows = rows;
  o.Columns = columns;
  o.Size = uint16_t(size);
  o.Block = block;
  return true;
}

void WindowLibrary::FillOffScreen(const OffScreen& o, VideoAttr attr, uint8_t c) {
  if (o.Segment == 0) return;
  pc::Memory& mem = s_.machine().mem();
  const uint16_t cell = uint16_t(c | (attr << 8));
  for (uint32_t i = 0; i < o.Size / 2u; ++i)
    mem.Write16(pc::FarPtr{o.Segment, uint16_t(i * 2)}, cell);
}

void WindowLibrary::AimAtOffScreen(const OffScreen& o) {
  if (o.Segment == 0 || o.Rows > kMaxAimedSide || o.Columns > kMaxAimedSide) return;
  s_.state.TargetSegment = o.Segment;
  s_.state.TargetColumns = o.Columns;
}

void WindowLibrary::AimAtScreen() {
  s_.state.TargetSegment = s_.state.ScreenSegment;
  s_.state.TargetColumns = s_.state.Columns;
}

void WindowLibrary::ShowOffScreenPart(const OffScreen& o, uint16_t row, uint16_t column) {
  if (o.Segment == 0 || row == 0 || column == 0 || row > o.Rows || column > o.Columns) return;
  const auto& st = s_.state;
  const int width = std::min<int>(st.WinRight - st.WinLeft, o.Columns - column) + 1;
  const int last_row = st.WinTop + std::min<int>(st.WinBottom - st.WinTop, o.Rows - row);
  pc::FarPtr from{o.Segment, uint16_t(((row - 1) * o.Columns + column - 1) * 2)};
  pc::FarPtr to{st.ScreenSegment, uint16_t((st.WinTop * st.Columns + st.WinLeft) * 2)};
  for (int y = st.WinTop; y <= last_row; ++y) {
    s_.CopyCells(from, to, uint16_t(width));
    from = from.Plus(o.Columns * 2);
    to = to.Plus(st.Columns * 2);
  }
}

}  // namespace windows
