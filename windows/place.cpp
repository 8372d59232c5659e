// Re-placing a hidden window and giving a window a new title: what a
// program that shows one window at changing places with changing titles (the
// help window) needs, without creating a new window each time.
#include "windows/library.h"

namespace windows {

namespace {
constexpr uint32_t kMaxBufferBytes = 0xFFFF;  // buffer sizes are 16-bit
}  // namespace

bool WindowLibrary::PlaceWindow(TextWindow* w, uint8_t left, uint8_t top, uint8_t right,
                                uint8_t bottom) {
  if (!w || w->Shown || right < left || bottom < top) return false;
  const int width = right - left + 1, height = bottom - top + 1;
  if (w->Framed && (width <= 2 || height <= 2)) return false;  // no text area would be left
  const uint32_t size = uint32_t(width) * 2 * uint32_t(height);
  if (size > kMaxBufferBytes) return false;

  const auto& st = s_.state;
  const bool shadow = w->HasShadow && right + ShadowDepthOf(*w) <= st.Columns && bottom < st.Rows;
  const uint16_t shade_size = shadow ? uint16_t((height * 2 + width) * 2) : 0;

  // New buffers first, so that a refusal leaves the window as it was.
  pc::FarPtr beneath = w->Beneath, contents = w->Contents, shade = w->ShadeBuffer;
  const bool resize = size != w->BeneathSize;
  const bool reshade = shade_size != w->ShadeSize;
  pc::FarPtr fresh_beneath{}, fresh_contents{}, fresh_shade{};
  if (resize) {
    if (!Allocate(fresh_beneath, size)) return false;
    if (w->KeepContents && !Allocate(fresh_contents, size)) {
      Release(fresh_beneath, size);
      return false;
    }
  }
  if (reshade && shade_size > 0 && !Allocate(fresh_shade, shade_size)) {
    Release(fresh_beneath, size);
    Release(fresh_contents, size);
    return false;
  }
  if (resize) {
    Release(beneath, w->BeneathSize);
    Release(contents, w->BeneathSize);
    w->Beneath = fresh_beneath;
    w->Contents = fresh_contents;
    w->BeneathSize = uint16_t(size);
    w->ContentsValid = false;  // a picture of the old size
  }
  if (reshade) {
    Release(shade, w->ShadeSize);
    w->ShadeBuffer = fresh_shade;
    w->ShadeSize = shade_size;
  }
  w->HasShadow = shadow;

  w->Left = left;
  w->Top = top;
  w->Right = right;
  w->Bottom = bottom;
  const uint8_t inset = w->Framed ? 1 : 0;
  w->InLeft = uint8_t(left + inset);
  w->InTop = uint8_t(top + inset);
  w->InRight = uint8_t(right - inset);
  w->InBottom = uint8_t(bottom - inset);
  w->OwnContext.WindowMin = uint16_t(w->InTop * 256 + w->InLeft);
  w->OwnContext.WindowMax = uint16_t(w->InBottom * 256 + w->InRight);
  w->OwnContext.CursorColumn = w->InLeft;
  w->OwnContext.CursorRow = w->InTop;
  return true;
}

bool WindowLibrary::SetWindowTitle(TextWindow* w, std::string_view title) {
  if (!w) return false;
  title = title.substr(0, 255);
  pc::Memory& mem = s_.machine().mem();
  pc::FarPtr caption{};
  if (!title.empty()) {
    if (!Allocate(caption, uint32_t(title.size()) + 1)) return false;
    mem.WritePString(caption, title);
  }
  if (!w->Caption.IsNull()) Release(w->Caption, uint32_t(mem.Read8(w->Caption)) + 1);
  w->Caption = caption;
  if (w->Shown && w->Framed) {
    const FrameChars aside = s_.settings.FrameChars;
    if (w != TopWindow && w->DimDiffers)
      FrameWith(*w, w->DimFrameSet, w->DimFrameAttr, w->DimTitleAttr);
    else
      FrameWith(*w, w->FrameSet, w->BorderAttr, w->TitleAttr);
    s_.settings.FrameChars = aside;
  }
  return true;
}

}  // namespace windows
