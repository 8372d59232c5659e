// The window stack library of one running program: overlapping framed
// windows shown one above the other and taken away again with the screen
// under each restored exactly; moving, resizing and raising them through an
// off-screen compose buffer; and off-screen text screens.
//
// The library draws with the program's screen unit and keeps its state in
// this object (one per program instance). Its records `settings`,
// `TopWindow` and the window stack are public as the programs read them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/far_heap.h"
#include "screen/screen.h"
#include "windows/types.h"

namespace windows {

class WindowLibrary {
 public:
  explicit WindowLibrary(screen::Screen& s);
  WindowLibrary(const WindowLibrary&) = delete;
  WindowLibrary& operator=(const WindowLibrary&) = delete;

  WindowSettings settings;
  // The window on top, or null; always the head of the window stack.
  TextWindow* TopWindow = nullptr;
  // The shown windows, bottom first: the last entry is the head (top). The
  // same list lives in PC memory as linked nodes (TextWindow::Node).
  const std::vector<TextWindow*>& WindowList() const { return stack_; }

  screen::Screen& scr() { return s_; }

  // ---- Start-up --------------------------------------------------------------
  // False ("BWWINDOW/BWSCREEN conflict" on standard output) when the other
  // screen-management unit is in the program; the program then ends with 1.
  bool StartWindows();

  // ---- Windows (the stack) ---------------------------------------------------
  bool NewWindow(TextWindow*& w, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                 bool framed, bool clear_on_show, bool keep_contents, VideoAttr body_attr,
                 VideoAttr frame_attr, VideoAttr title_attr, std::string_view title);
  bool ShowOnTop(TextWindow* w);
  TextWindow* HideTop();
  // Releases the record and its buffers. A window still on the stack is
  // left alone (freeing it would leave a dangling stack entry).
  void FreeWindow(TextWindow* w);
  void SetDimFrame(TextWindow* w, const FrameChars& set, VideoAttr frame_attr,
                   VideoAttr title_attr);
  bool IsShown(const TextWindow* w) const { return w && w->Shown; }
  // Gives a hidden window a new outer rectangle, with buffers of the new
  // size when it changes (its saved picture is then no longer valid). False,
  // with nothing changed, for a shown window, an empty rectangle or when
  // memory is short.
  bool PlaceWindow(TextWindow* w, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
  // Gives a window a new title (empty: none); a shown framed window gets its
  // frame redrawn with it. False, with the old title kept, when memory is short.
  bool SetWindowTitle(TextWindow* w, std::string_view title);

  // ---- Moving, resizing, raising (composed off the screen) ------------------
  bool ShiftTop(int16_t dx, int16_t dy);
  bool StretchTop(int16_t dx, int16_t dy, uint8_t fill);
  bool RaiseWindow(TextWindow* w);

  // ---- Off-screen text screens -----------------------------------------------
  bool NewOffScreen(OffScreen& o, uint16_t rows, uint16_t columns);
  void FillOffScreen(const OffScreen& o, VideoAttr attr, uint8_t c);
  void AimAtOffScreen(const OffScreen& o);
  void AimAtScreen();
  void ShowOffScreenPart(const OffScreen& o, uint16_t row, uint16_t column);

  // ---- Helpers shared by the library's parts ---------------------------------
  // The one allocation routine: false and a null pointer when memory is short.
  bool Allocate(pc::FarPtr& p, uint32_t bytes);
  // Nothing for a null pointer; the pointer is null afterwards.
  void Release(pc::FarPtr& p, uint32_t bytes);
  // Width of the side strip and offset of the bottom strip of w's shadow.
  uint8_t ShadowDepthOf(const TextWindow& w) const;
  std::string TitleOf(const TextWindow& w) const;
  // Buffer sizes for a resize: 0 keeps the current buffer.
  uint16_t BufferSizePolicy(uint32_t need, uint32_t current) const;

 private:
  void FreeBuffers(TextWindow& w);
  // Writes the stack into its nodes in PC memory: each node holds its
  // window's record and the node below.
  void LinkNodes();
  void CaptureOwnContext(TextWindow& w, bool home);
  void CapturePriorContext(TextWindow& w);
  void Activate(TextWindow& w);
  void SaveShadow(TextWindow& w);
  void RestoreShadow(TextWindow& w);
  void DrawShadow(TextWindow& w);
  void Grow(TextWindow& w);
  void Shrink(TextWindow& w);
  void PutBackBand(const TextWindow& w, int left, int top, int right, int bottom);
  void Tone(const TextWindow& w, int step);
  void FrameWith(const TextWindow& w, const FrameChars& set, VideoAttr frame, VideoAttr title);

  screen::Screen& s_;
  screen::DosHeap dos_heap_;
  std::vector<TextWindow*> stack_;
  std::vector<std::unique_ptr<TextWindow>> records_;
};

}  // namespace windows
