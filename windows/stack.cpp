// Showing a window on top of the stack and hiding the top window, with the
// dim frame of the window below and the shadow.
#include "windows/library.h"

namespace windows {

namespace {
constexpr uint8_t kUpperHalfBlock = 0xDF;
constexpr uint8_t kFullBlock = 0xDB;
}  // namespace

// Leaves the window's characters in the shared settings, so each caller puts the program's own
// aside first and restores them afterwards. It draws straight on the screen, so the window must be
// uncovered at that moment.
void WindowLibrary::FrameWith(const TextWindow& w, const FrameChars& set, VideoAttr frame,
                              VideoAttr title) {
  s_.settings.FrameChars = set;
  s_.DrawFrame(w.Left, w.Top, w.Right, w.Bottom, frame, title, TitleOf(w));
}

bool WindowLibrary::ShowOnTop(TextWindow* w) {
  if (!w || w->Shown) return false;
  // The last step that can refuse, taken before the stack or the screen changes.
  if (!Allocate(w->Node, kStackNodeBytes)) return false;
  TextWindow* below = TopWindow;
  stack_.push_back(w);
  LinkNodes();
  // Captured before the cursor is hidden and the attribute and text window change, since HideTop
  // restores exactly this state.
  CapturePriorContext(*w);
  s_.HideCursor();
  const FrameChars aside = s_.settings.FrameChars;
  // Dimmed before the background is saved, so Beneath holds the lower window with its dim frame.
  if (below && below->DimDiffers)
    FrameWith(*below, below->DimFrameSet, below->DimFrameAttr, below->DimTitleAttr);

  s_.SaveRect(w->Left, w->Top, w->Right, w->Bottom, false, w->Beneath);
  if (w->HasShadow) SaveShadow(*w);
  s_.state.CurrentAttr = w->BodyAttr;
  s_.SetWindow(w->InLeft, w->InTop, w->InRight, w->InBottom);
  s_.settings.FrameChars = w->FrameSet;
  if (w->Zoom) Grow(*w);
  // The kept picture covers the outer rectangle, frame included, so neither drawing the frame nor
  // clearing is needed.
  if (w->KeepContents && w->ContentsValid) {
    s_.RestoreRect(w->Left, w->Top, w->Right, w->Bottom, false, w->Contents);
  } else {
    if (w->Framed) s_.DrawFrame(w->Left, w->Top, w->Right, w->Bottom, w->BorderAttr, w->TitleAttr, TitleOf(*w));
    if (w->ClearOnShow) s_.ClearWindow();
  }
  if (w->HasShadow) DrawShadow(*w);
  Activate(*w);
  // Contents may not be filled yet, but HideTop saves the picture before a later show can read it.
  w->Shown = w->ContentsValid = true;
  s_.settings.FrameChars = aside;
  return true;
}

// Undoes ShowOnTop and hands back the window, which stays allocated and can be shown again.
// Returns null when the stack is empty.
TextWindow* WindowLibrary::HideTop() {
  TextWindow* w = TopWindow;
  if (!w) return nullptr;
  // Taken before the cursor is hidden. The flag is set for a window that will come back cleared,
  // where the old cursor position has no meaning.
  CaptureOwnContext(*w, w->ClearOnShow && !w->KeepContents);
  s_.HideCursor();
  // The picture must be saved while it is still on the screen, before Shrink and the restored
  // background replace it.
  if (w->KeepContents) s_.SaveRect(w->Left, w->Top, w->Right, w->Bottom, false, w->Contents);
  if (w->HasShadow) RestoreShadow(*w);
  const FrameChars aside = s_.settings.FrameChars;
  s_.settings.FrameChars = w->FrameSet;
  if (w->Zoom) Shrink(*w);
  s_.RestoreRect(w->Left, w->Top, w->Right, w->Bottom, false, w->Beneath);

  const WindowContext& prior = w->PriorContext;
  auto& st = s_.state;
  st.CurrentAttr = prior.Attribute;
  // The low byte is the column and the high byte the row: 0x0509 gives WinLeft 9 and WinTop 5.
  st.WinLeft = uint8_t(prior.WindowMin);
  st.WinTop = uint8_t(prior.WindowMin >> 8);
  st.WinRight = uint8_t(prior.WindowMax);
  st.WinBottom = uint8_t(prior.WindowMax >> 8);
  s_.SetCursorShape(prior.CursorTopLine, prior.CursorBottomLine);
  s_.CursorToAbs(prior.CursorColumn, prior.CursorRow);

  w->Shown = false;
  stack_.pop_back();
  // The remaining nodes need no relinking, because each one refers only to the node below it.
  Release(w->Node, kStackNodeBytes);
  TopWindow = stack_.empty() ? nullptr : stack_.back();
  // The restored background brought back the dim frame, so the new top window gets its normal one.
  if (TopWindow && TopWindow->DimDiffers)
    FrameWith(*TopWindow, TopWindow->FrameSet, TopWindow->BorderAttr, TopWindow->TitleAttr);
  s_.settings.FrameChars = aside;
  return w;
}

void WindowLibrary::SaveShadow(TextWindow& w) {
  const uint8_t d = ShadowDepthOf(w);
  s_.SaveRect(uint8_t(w.Left + d), uint8_t(w.Bottom + 1), uint8_t(w.Right + d),
              uint8_t(w.Bottom + 1), false, w.ShadeBuffer);
  pc::FarPtr side = w.ShadeBuffer.Plus(w.Width() * 2);
  // With no depth, or a window one row high, there is no side strip and the rectangle would be
  // inverted.
  if (d > 0 && w.Bottom > w.Top)
    s_.SaveRect(uint8_t(w.Right + 1), uint8_t(w.Top + 1), uint8_t(w.Right + d), w.Bottom, false, side);
}

// Must use the same rectangles and the same side offset as SaveShadow.
void WindowLibrary::RestoreShadow(TextWindow& w) {
  const uint8_t d = ShadowDepthOf(w);
  s_.RestoreRect(uint8_t(w.Left + d), uint8_t(w.Bottom + 1), uint8_t(w.Right + d),
                 uint8_t(w.Bottom + 1), false, w.ShadeBuffer);
  pc::FarPtr side = w.ShadeBuffer.Plus(w.Width() * 2);
  if (d > 0 && w.Bottom > w.Top)
    s_.RestoreRect(uint8_t(w.Right + 1), uint8_t(w.Top + 1), uint8_t(w.Right + d), w.Bottom, false,
                   side);
}

void WindowLibrary::DrawShadow(TextWindow& w) {
  // Drawn over exactly the cells the shadow buffer saved.
  const uint8_t d = ShadowDepthOf(w);
  const uint8_t width = uint8_t(w.Width());
  // Kind 0 overwrites the cells with block characters, while kind 1 changes only their attributes
  // so the text stays readable. For another kind nothing is drawn.
  if (w.ShadowKind == 0) {
    s_.WriteAt(std::string(width, char(kUpperHalfBlock)), uint8_t(w.Bottom + 1),
               uint8_t(w.Left + d), w.ShadeAttr);
    const std::string side(d, char(kFullBlock));
    for (int row = w.Top + 1; row <= w.Bottom; ++row)
      s_.WriteAt(side, uint8_t(row), uint8_t(w.Right + 1), w.ShadeAttr);
  } else if (w.ShadowKind == 1) {
    s_.PaintAttrAt(width, uint8_t(w.Bottom + 1), uint8_t(w.Left + d), w.ShadeAttr);
    for (int row = w.Top + 1; row <= w.Bottom; ++row)
      s_.PaintAttrAt(d, uint8_t(row), uint8_t(w.Right + 1), w.ShadeAttr);
  }
}

}  // namespace windows
