// Moving and resizing the top window. Each builds the new picture of the
// union of the old and new areas (shadows included) in a compose buffer and
// copies it to the screen in one pass.
#include <algorithm>

#include "windows/compose.h"

namespace windows {

namespace {
// The largest size a 16-bit result can hold. BufferSizePolicy clamps to it, and StretchTop refuses
// a larger need beforehand.
constexpr uint32_t kMaxBufferBytes = 0xFFFF;
}

// On an 80 by 25 screen full is 4000, so a need of 420 against 400 gives 840, while 3000 against
// 2000 gives 4000 rather than 6000.
uint16_t WindowLibrary::BufferSizePolicy(uint32_t need, uint32_t current) const {
  const uint32_t full = uint32_t(s_.state.Columns) * 2 * s_.state.Rows;
  if (need > current) {
    // Grow ahead of demand, but never below what is needed.
    const uint32_t size = std::max(need, std::min(2 * need, full));
    return uint16_t(std::min(size, kMaxBufferBytes));
  }
  // Shrinking waits until half the buffer is enough, so a window resized by a column back and
  // forth does not reallocate each time. With 840 bytes, 440 keeps the buffer and 420 or less
  // replaces it.
  if (need <= current / 2) return uint16_t(need);
  return 0;
}

// Everything that can refuse comes before the first change to the record or the screen. The
// window's text is read from the screen itself, which works because the top window is not covered.
bool WindowLibrary::ShiftTop(int16_t dx, int16_t dy) {
  TextWindow* w = TopWindow;
  if (!w) return false;
  const int nl = w->Left + dx, nt = w->Top + dy, nr = w->Right + dx, nb = w->Bottom + dy;
  const int d = w->HasShadow ? ShadowDepthOf(*w) : 0, e = w->HasShadow ? 1 : 0;
  const auto& st = s_.state;
  // The shadow must fit as well: with 80 columns and a shadow 2 wide, the right edge can go no
  // further than 78.
  if (nl < 1 || nt < 1 || nr + d > st.Columns || nb + e > st.Rows) return false;

  Composer c(*this);
  if (!c.Open(std::min<int>(w->Left, nl), std::min<int>(w->Top, nt),
              std::max(w->Right + d, nr + d), std::max(w->Bottom + e, nb + e)))
    return false;
  CaptureOwnContext(*w, false);
  // Both the old rectangle and the old shadow are put back before anything is saved at the new
  // place. Where the two places overlap, the buffers would otherwise pick up the window's own
  // cells as background.
  c.Swap(w->Left, w->Top, w->Right, w->Bottom, w->Beneath, Exchange::In);
  if (w->HasShadow) {
    c.SwapShadow(w->Left, w->Top, w->Right, w->Bottom, uint8_t(d), w->ShadeBuffer, Exchange::In);
    c.SwapShadow(nl, nt, nr, nb, uint8_t(d), w->ShadeBuffer, Exchange::Out);
  }
  c.Swap(nl, nt, nr, nb, w->Beneath, Exchange::Out);
  for (int y = w->Top; y <= w->Bottom; ++y) {
    // Cells take two bytes and positions count from 1, so column 10 of row 5 on 80 columns is at
    // offset (4 * 80 + 9) * 2 = 658.
    const pc::FarPtr from{st.ScreenSegment, uint16_t(((y - 1) * st.Columns + w->Left - 1) * 2)};
    s_.CopyCells(from, c.At(nl, y + dy), uint16_t(w->Width()));
  }
  // Drawn only after the background is saved, so the shadow does not get into ShadeBuffer.
  if (w->HasShadow) c.DrawShadow(*w, nl, nt, nr, nb);
  c.Flush();

  int column = s_.CursorColumnAbs(), row = s_.CursorRowAbs();
  // A cursor inside the text area travels with the window; one that the program has put elsewhere
  // stays where it is.
  if (column >= w->InLeft && column <= w->InRight && row >= w->InTop && row <= w->InBottom) {
    column += dx;
    row += dy;
  }
  w->OwnContext.CursorColumn = uint8_t(column);
  w->OwnContext.CursorRow = uint8_t(row);
  w->Left = uint8_t(nl);
  w->Top = uint8_t(nt);
  w->Right = uint8_t(nr);
  w->Bottom = uint8_t(nb);
  w->InLeft = uint8_t(w->InLeft + dx);
  w->InRight = uint8_t(w->InRight + dx);
  w->InTop = uint8_t(w->InTop + dy);
  w->InBottom = uint8_t(w->InBottom + dy);
  Activate(*w);
  return true;
}

// Only the right and bottom edges move. New buffers and the compose buffer are obtained first, and
// the window takes the new buffers over only when no step can refuse any more.
bool WindowLibrary::StretchTop(int16_t dx, int16_t dy, uint8_t fill) {
  TextWindow* w = TopWindow;
  if (!w) return false;
  const int nr = w->Right + dx, nb = w->Bottom + dy;
  const int nir = w->InRight + dx, nib = w->InBottom + dy;
  // Smallest distance between opposite edges: a framed window keeps at least 3 columns and 3 rows,
  // an unframed one a single cell.
  const int m = w->Framed ? 2 : 0;
  const int d = w->HasShadow ? ShadowDepthOf(*w) : 0, e = w->HasShadow ? 1 : 0;
  const auto& st = s_.state;
  if (nr - w->Left < m || nb - w->Top < m || nr + d > st.Columns || nb + e > st.Rows) return false;

  const int new_width = nr - w->Left + 1, new_height = nb - w->Top + 1;
  const uint32_t need = uint32_t(new_width * 2 * new_height);
  if (need > kMaxBufferBytes) return false;
  const uint16_t size = BufferSizePolicy(need, w->BeneathSize);
  pc::FarPtr beneath{}, contents{}, shade{};
  uint16_t shade_size = 0;
  // Usable at any stage, since Release ignores the pointers that are still null.
  const auto give_back = [&] {
    Release(beneath, size);
    Release(contents, size);
    Release(shade, shade_size);
    return false;
  };
  if (size != 0) {
    if (!Allocate(beneath, size)) return give_back();
    if (w->KeepContents && !Allocate(contents, size)) return give_back();
  }
  if (w->HasShadow) {
    // One cell per column for the bottom strip and two per row for the side strip, two bytes each:
    // 25 by 10 needs (20 + 25) * 2 = 90 bytes.
    shade_size = BufferSizePolicy(uint32_t((new_height * 2 + new_width) * 2), w->ShadeSize);
    if (shade_size != 0 && !Allocate(shade, shade_size)) return give_back();
  }
  Composer c(*this);
  if (!c.Open(w->Left, w->Top, std::max(w->Right + d, nr + d), std::max(w->Bottom + e, nb + e)))
    return give_back();

  CaptureOwnContext(*w, false);
  // The old background must be read out before its buffer is released below.
  c.Swap(w->Left, w->Top, w->Right, w->Bottom, w->Beneath, Exchange::In);
  if (size != 0) {
    Release(w->Beneath, w->BeneathSize);
    Release(w->Contents, w->BeneathSize);
    w->Beneath = beneath;
    w->Contents = contents;
    w->BeneathSize = size;
  }
  if (w->HasShadow) {
    c.SwapShadow(w->Left, w->Top, w->Right, w->Bottom, uint8_t(d), w->ShadeBuffer, Exchange::In);
    if (shade_size != 0) {
      Release(w->ShadeBuffer, w->ShadeSize);
      w->ShadeBuffer = shade;
      w->ShadeSize = shade_size;
    }
    c.SwapShadow(w->Left, w->Top, nr, nb, uint8_t(d), w->ShadeBuffer, Exchange::Out);
  }
  c.Swap(w->Left, w->Top, nr, nb, w->Beneath, Exchange::Out);

  // Only text inside both the old and the new inner area is carried over; the frame is drawn
  // afresh.
  const int keep_width = std::min<int>(w->InRight, nir) - w->InLeft + 1;
  const int keep_bottom = std::min<int>(w->InBottom, nib);
  for (int y = w->InTop; y <= keep_bottom; ++y) {
    const pc::FarPtr from{st.ScreenSegment, uint16_t(((y - 1) * st.Columns + w->InLeft - 1) * 2)};
    s_.CopyCells(from, c.At(w->InLeft, y), uint16_t(keep_width));
  }
  if (nib > w->InBottom) c.Fill(w->InLeft, w->InBottom + 1, nir, nib, false, fill, w->BodyAttr);
  // Stops at keep_bottom because the fill below the old text already covers the new corner.
  if (nir > w->InRight) c.Fill(w->InRight + 1, w->InTop, nir, keep_bottom, false, fill, w->BodyAttr);
  if (w->HasShadow) c.DrawShadow(*w, w->Left, w->Top, nr, nb);
  if (w->Framed) {
    const FrameChars aside = s_.settings.FrameChars;
    s_.settings.FrameChars = w->FrameSet;
    c.Frame(w->Left, w->Top, nr, nb, w->BorderAttr, w->TitleAttr, TitleOf(*w));
    s_.settings.FrameChars = aside;
  }
  c.Flush();

  // A cursor beyond the new inner right or bottom edge is pulled back onto it.
  w->OwnContext.CursorColumn = uint8_t(std::min<int>(s_.CursorColumnAbs(), nir));
  w->OwnContext.CursorRow = uint8_t(std::min<int>(s_.CursorRowAbs(), nib));
  w->Right = uint8_t(nr);
  w->Bottom = uint8_t(nb);
  w->InRight = uint8_t(nir);
  w->InBottom = uint8_t(nib);
  Activate(*w);
  return true;
}

}  // namespace windows
