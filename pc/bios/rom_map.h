// Where the BIOS's native routines live in the ROM segment F000h. Each area
// hands out kRoutineBytes-sized slots to its own handlers, so the areas of
// different BIOS parts never overlap.
#pragma once

#include <cstdint>

#include "pc/core/far_ptr.h"

namespace pc::rom {

inline constexpr uint16_t kSegment = 0xF000;

// First offset of each BIOS part's routine area (each 256 bytes, 64 routines).
inline constexpr uint16_t kVideoArea = 0xE000;     // INT 10h and video helpers
inline constexpr uint16_t kKeyboardArea = 0xE100;  // INT 09h, 16h, 05h print screen
inline constexpr uint16_t kTimerArea = 0xE200;     // INT 08h, 1Ah, 1Ch default
inline constexpr uint16_t kDiskArea = 0xE300;      // INT 13h
inline constexpr uint16_t kMiscArea = 0xE400;      // INT 11h, 12h, 15h, 17h, 14h, default IRET
inline constexpr uint16_t kDosStubArea = 0xE500;   // reserved for the DOS kernel's own vectors
// A lone IRET byte that default vectors point at.
inline constexpr uint16_t kIretByte = 0xFF53;
// ROM identification bytes that programs test.
inline constexpr uint16_t kModelByte = 0xFFFE;     // FCh = AT class

constexpr FarPtr Slot(uint16_t area, int index) {
  return FarPtr{kSegment, uint16_t(area + index * 4)};
}

}  // namespace pc::rom
