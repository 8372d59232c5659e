// The window library's records: the window, its saved screen context, the
// library settings and the off-screen text screen.
//
// A window record is worked on as a C++ object of the running program, but
// takes its place in PC memory like every buffer it points at (what it
// covers, its own picture, what its shadow covers, its title), and so does
// each node of the window stack: all of it counts toward the memory the
// program keeps, and all of it can be refused when memory is short.
#pragma once

#include <array>
#include <cstdint>

#include "pc/core/far_ptr.h"
#include "screen/video_types.h"

namespace windows {

using screen::FrameChars;
using screen::VideoAttr;

// The screen context that belongs to a window or lies under it.
struct WindowContext {
  uint16_t WindowMin = 0;  // low byte left column, high byte top row
  uint16_t WindowMax = 0;  // low byte right column, high byte bottom row
  uint8_t CursorTopLine = 0;
  uint8_t CursorBottomLine = 0;
  uint8_t CursorColumn = 0;  // 1-based absolute
  uint8_t CursorRow = 0;     // 1-based absolute
  VideoAttr Attribute = 0;
  friend bool operator==(const WindowContext&, const WindowContext&) = default;
};

// One window. Coordinates are 1-based absolute screen columns and rows; the
// outer rectangle includes the frame, the inner one is the text area.
struct TextWindow {
  bool Framed = false;
  bool Zoom = false;
  bool HasShadow = false;
  bool ZoomTone = false;
  uint16_t StepDelay = 0;
  uint8_t ShadowKind = 0;
  uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  VideoAttr BorderAttr = 0;
  VideoAttr BodyAttr = 0;
  VideoAttr TitleAttr = 0;
  VideoAttr ShadeAttr = 0;
  pc::FarPtr Beneath{};  // what the window covers (saved-rectangle layout)
  uint16_t BeneathSize = 0;  // bytes of Beneath and of Contents each
  pc::FarPtr ShadeBuffer{};  // bottom strip, then side strip row by row
  uint16_t ShadeSize = 0;
  uint8_t InLeft = 0, InTop = 0, InRight = 0, InBottom = 0;
  pc::FarPtr Caption{};  // length-prefixed title, or null
  FrameChars FrameSet{};
  WindowContext OwnContext;
  WindowContext PriorContext;
  pc::FarPtr Contents{};  // the window's own picture, or null
  bool ClearOnShow = false;
  bool KeepContents = false;
  bool Shown = false;
  bool ContentsValid = false;
  FrameChars DimFrameSet{};
  VideoAttr DimFrameAttr = 0;
  VideoAttr DimTitleAttr = 0;
  bool DimDiffers = false;

  // Where the record and, while shown, its stack node live in PC memory
  // (the library's own bookkeeping, not part of the record's fields).
  pc::FarPtr Record{};
  pc::FarPtr Node{};

  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// Initialised values a program may change before creating or showing windows.
struct WindowSettings {
  bool CastShadows = false;
  uint8_t ShadowStyle = 1;  // 0 block characters, 1 recolour what lies beneath
  VideoAttr ShadowColor = 0x07;
  bool ZoomOpen = false;
  uint16_t ZoomStepDelay = 15;  // milliseconds per zoom step
  bool ZoomBeep = true;
  std::array<uint8_t, 2> ShadowDepth = {1, 2};  // by shadow style
  FrameChars BlankFrame = {' ', ' ', ' ', ' ', ' ', ' '};
};

// An off-screen text screen laid out like video memory.
struct OffScreen {
  uint16_t Rows = 0;
  uint16_t Columns = 0;
  uint16_t Segment = 0;  // paragraph of the first cell; 0: no screen
  uint16_t Size = 0;     // Rows * Columns * 2 bytes
  pc::FarPtr Block{};    // as allocated: Size + 15 bytes
};

// Bytes a window record and a stack node take in the program's memory: the
// record's fields in their order (two WindowContexts of 9 bytes each), and a
// node's window pointer and pointer to the node below.
inline constexpr uint16_t kWindowContextBytes = 9;
inline constexpr uint16_t kTextWindowBytes = 58 + 2 * kWindowContextBytes;
inline constexpr uint16_t kStackNodeBytes = 8;

// ScreenUnitFlags bits by which the screen-management units see each other.
inline constexpr uint8_t kScreenUnitFlag = 0x01;
inline constexpr uint8_t kWindowUnitFlag = 0x02;

}  // namespace windows
