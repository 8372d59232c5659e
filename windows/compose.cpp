// Compose buffer operations. Everything here works on PC memory; the screen
// is read once when the buffer opens and written once when it is flushed.
#include "windows/compose.h"

namespace windows {

namespace {
// A new picture is built off screen: Open copies a screen rectangle into allocated cells, the
// drawing and exchange methods change them, and Flush writes them back and releases them.
// Coordinates are absolute screen positions counted from 1, which At turns into buffer addresses
// without clipping, so the opened rectangle must cover every window and shadow drawn.
constexpr uint8_t kUpperHalfBlock = 0xDF;
constexpr uint8_t kFullBlock = 0xDB;
}  // namespace

// After Flush this does nothing, because Release has already set the pointer to null.
Composer::~Composer() { lib_.Release(b_.cells, b_.size); }

void Composer::RowCopy(pc::FarPtr from, pc::FarPtr to, int cells) {
  // A negative count must not reach the cast: -1 would become 65535 cells.
  if (cells > 0) lib_.scr().CopyCells(from, to, uint16_t(cells));
}

bool Composer::Open(int left, int top, int right, int bottom) {
  b_.left = uint8_t(left);
  b_.top = uint8_t(top);
  b_.right = uint8_t(right);
  b_.bottom = uint8_t(bottom);
  const uint32_t row_bytes = uint32_t(right - left + 1) * 2;
  const uint32_t size = row_bytes * uint32_t(bottom - top + 1);
  if (size > 0xFFFF) return false;  // sizes are 16-bit: never a buffer shorter than the rectangle
  b_.row_bytes = uint16_t(row_bytes);
  b_.size = uint16_t(size);
  if (!lib_.Allocate(b_.cells, b_.size)) return false;
  const auto& st = lib_.scr().state;
  // Screen rows are st.Columns cells apart: with 80 columns, column 5 of row 3 lies at (160 + 4) *
  // 2 = 328.
  for (int y = top; y <= bottom; ++y)
    RowCopy(pc::FarPtr{st.ScreenSegment, uint16_t(((y - 1) * st.Columns + left - 1) * 2)},
            At(left, y), right - left + 1);
  return true;
}

void Composer::Flush() {
  const auto& st = lib_.scr().state;
  for (int y = b_.top; y <= b_.bottom; ++y)
    RowCopy(At(b_.left, y),
            pc::FarPtr{st.ScreenSegment, uint16_t(((y - 1) * st.Columns + b_.left - 1) * 2)},
            b_.right - b_.left + 1);
  lib_.Release(b_.cells, b_.size);
}

// Copies one way only, as dir says. The saved rectangle is packed, its rows width * 2 bytes apart,
// while the buffer's rows are row_bytes apart.
void Composer::Swap(int left, int top, int right, int bottom, pc::FarPtr saved, Exchange dir) {
  const int width = right - left + 1;
  if (width <= 0) return;
  for (int y = top; y <= bottom; ++y) {
    const pc::FarPtr s = saved.Plus((y - top) * width * 2);
    if (dir == Exchange::In) {
      RowCopy(s, At(left, y), width);
    } else {
      RowCopy(At(left, y), s, width);
    }
  }
}

void Composer::SwapShadow(int left, int top, int right, int bottom, uint8_t depth,
                          pc::FarPtr shade, Exchange dir) {
  // The shade buffer holds the bottom strip first, then the right one. A 10 x 4 window with depth
  // 2 uses 20 bytes for the bottom and 2 * 3 cells, 12 bytes, from offset 20.
  Swap(left + depth, bottom + 1, right + depth, bottom + 1, shade, dir);
  if (depth > 0 && bottom > top)
    Swap(right + 1, top + 1, right + depth, bottom, shade.Plus((right - left + 1) * 2), dir);
}

void Composer::Fill(int left, int top, int right, int bottom, bool attr_only, uint8_t c,
                    VideoAttr attr) {
  pc::Memory& mem = lib_.scr().machine().mem();
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const pc::FarPtr p = At(x, y);
      if (!attr_only) mem.Write8(p, c);
      mem.Write8(p.Plus(1), attr);
    }
  }
}

void Composer::DrawShadow(const TextWindow& w, int left, int top, int right, int bottom) {
  const uint8_t d = lib_.ShadowDepthOf(w);
  if (w.ShadowKind > 1) return;  // other styles draw nothing
  // Kind 0 overwrites the cells with block characters; kind 1 recolours them, so the text beneath
  // stays readable.
  const bool attr_only = w.ShadowKind != 0;
  Fill(left + d, bottom + 1, right + d, bottom + 1, attr_only, kUpperHalfBlock, w.ShadeAttr);
  if (d > 0) Fill(right + 1, top + 1, right + d, bottom, attr_only, kFullBlock, w.ShadeAttr);
}

void Composer::Text(std::string_view s, int row, int column, VideoAttr attr) {
  pc::Memory& mem = lib_.scr().machine().mem();
  for (size_t i = 0; i < s.size(); ++i) {
    const pc::FarPtr p = At(column + int(i), row);
    mem.Write8(p, uint8_t(s[i]));
    mem.Write8(p.Plus(1), attr);
  }
}

void Composer::Frame(int left, int top, int right, int bottom, VideoAttr frame_attr,
                     VideoAttr title_attr, std::string_view title) {
  if (right <= left) return;
  const FrameChars& fc = lib_.scr().settings.FrameChars;
  const int width = right - left + 1, inner = width - 2;
  std::string line(static_cast<size_t>(width), static_cast<char>(fc[4]));
  line.front() = char(fc[0]);
  line.back() = char(fc[2]);
  Text(line, top, left, frame_attr);
  const std::string vertical(1, char(fc[5]));
  for (int y = top + 1; y <= bottom - 1; ++y) {
    Text(vertical, y, left, frame_attr);
    Text(vertical, y, right, frame_attr);
  }
  line.front() = char(fc[1]);
  line.back() = char(fc[3]);
  Text(line, bottom, left, frame_attr);
  if (!title.empty()) {
    if (int(title.size()) > inner) title = title.substr(0, size_t(inner));
    // Centred over the top line already drawn; an odd cell left over goes to the right: width 10
    // and 3 characters give 3 before and 4 after.
    Text(title, top, left + (width - int(title.size())) / 2, title_attr);
  }
}

// Both saves must come before anything is drawn, or the window's own picture would be stored as
// what lies beneath it. Without KeepContents the rectangle still shows what was beneath, and the
// caller has to draw the body.
void Composer::Lay(TextWindow& w) {
  const uint8_t d = lib_.ShadowDepthOf(w);
  if (w.HasShadow) SwapShadow(w.Left, w.Top, w.Right, w.Bottom, d, w.ShadeBuffer, Exchange::Out);
  Swap(w.Left, w.Top, w.Right, w.Bottom, w.Beneath, Exchange::Out);
  if (w.KeepContents) Swap(w.Left, w.Top, w.Right, w.Bottom, w.Contents, Exchange::In);
  if (w.HasShadow) DrawShadow(w, w.Left, w.Top, w.Right, w.Bottom);
}

}  // namespace windows
