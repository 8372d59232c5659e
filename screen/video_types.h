// The screen unit's exposed records and the small types they are made of.
//
// `ScreenState` is what the unit found out about the screen (and keeps of the
// keyboard, cursor window and console device); programs and the window
// library read it directly. `ScreenSettings` holds the initialised values a
// program may change before or while it runs.
#pragma once

#include <array>
#include <cstdint>

#include "pc/core/far_ptr.h"

namespace screen {

// Text attribute byte: bits 0-3 foreground, 4-6 background, 7 blink (or
// bright background after SetBlinkMode(false)).
using VideoAttr = uint8_t;

// Mode word: low byte the BIOS video mode; this bit marks the 43/50-line
// form with the 8x8 font.
inline constexpr uint16_t kFont8x8Flag = 0x0100;

enum class AdapterType : uint8_t { Mda = 0, Cga = 1, Mcga = 2, Ega = 3, Vga = 4, Pga = 5 };
enum class HerculesKind : uint8_t { NoHercules = 0, Hgc = 1, HgcPlus = 2, InColorCard = 3 };

// Box characters: top-left, bottom-left, top-right, bottom-right,
// horizontal, vertical.
using FrameChars = std::array<uint8_t, 6>;
inline constexpr FrameChars kDefaultFrame = {0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
inline constexpr FrameChars kDoubleLineFrame = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
inline constexpr FrameChars kSingleLineFrame = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};

inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColorSegment = 0xB800;

struct ScreenState {
  // Video (detection and the cell writers' target).
  uint16_t ModeWord = 3;
  uint16_t Columns = 80;
  uint16_t Rows = 25;
  uint16_t LastRowIndex = 24;
  uint8_t Page = 0;
  AdapterType ActiveAdapter = AdapterType::Cga;
  AdapterType BestAdapter = AdapterType::Mda;  // 0: no EGA-class adapter
  HerculesKind HerculesCard = HerculesKind::NoHercules;
  bool IsTextMode = true;
  uint16_t ScreenSegment = kColorSegment;
  uint16_t TargetSegment = kColorSegment;
  uint16_t TargetColumns = 80;
  bool ShadowBufferInUse = false;
  bool WriteDirect = false;
  bool AvoidSnow = false;
  VideoAttr CurrentAttr = 0x07;
  VideoAttr StartupAttr = 0x07;
  bool CompaqOrZenithRom = false;

  // Window corners, 0-based absolute.
  uint8_t WinLeft = 0, WinTop = 0, WinRight = 79, WinBottom = 24;

  // Keyboard, Ctrl-Break and timing.
  bool BreakEnabled = false;
  bool BreakSeen = false;
  uint8_t PendingScan = 0;
  uint16_t LoopsPerMs = 0;
  pc::FarPtr SavedBreakVector{};

  // Console text device.
  uint16_t MaxLineInput = 126;
  bool EofKeyEnabled = false;
};

struct ScreenSettings {
  bool ProbeShadowBuffer = false;
  bool ScrollViaBios = true;
  ::screen::FrameChars FrameChars = kDefaultFrame;
  bool MonoMapping = true;
  bool CheckConsoleOwner = true;
  uint8_t AdapterOverride = 0xFF;  // 0-4 force ActiveAdapter; anything else: detect
  uint8_t BlankChar = ' ';          // fill of the next direct scroll or clear only
  uint8_t ScreenUnitFlags = 0;
  std::array<uint8_t, 16> MonoColorTable = {0x00, 0x01, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
                                            0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x0F};
  // Mode-control values without the blink bit: CGA modes 0-3, then the MDA.
  std::array<uint8_t, 5> BlinkRegisterTable = {0x0C, 0x08, 0x0D, 0x09, 0x09};
};

// Which device the program's standard input stream is bound to; the
// console-ownership check accepts the first two.
enum class ConsoleBinding : uint8_t { RuntimeDefault, ThisUnit, Foreign };

}  // namespace screen
