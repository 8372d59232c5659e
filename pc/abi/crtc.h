// The CRT controller of the PC's display adapters (the 6845 of MDA, CGA and
// Hercules cards, and its EGA and VGA descendants): its port pairs and the
// numbers of the registers that the BIOS and programs program, written to
// the index port, then the value to the data port (index + 1).
#pragma once

#include <cstdint>

namespace pc::abi::crtc {

inline constexpr uint16_t kMonoPort = 0x3B4;    // MDA, Hercules, EGA mono
inline constexpr uint16_t kColourPort = 0x3D4;  // CGA, MCGA, EGA and VGA colour

inline constexpr uint8_t kHorizontalDisplayed = 0x01;  // 6845: characters per row
inline constexpr uint8_t kVerticalDisplayed = 0x06;    // 6845: character rows
inline constexpr uint8_t kOverflow = 0x07;             // EGA/VGA: bits 8 and 9 of vertical counts
inline constexpr uint8_t kMaxScanLine = 0x09;          // scan lines per character row - 1
inline constexpr uint8_t kCursorStart = 0x0A;
inline constexpr uint8_t kCursorEnd = 0x0B;
inline constexpr uint8_t kStartHigh = 0x0C;            // display start address
inline constexpr uint8_t kStartLow = 0x0D;
inline constexpr uint8_t kCursorHigh = 0x0E;           // cursor location
inline constexpr uint8_t kCursorLow = 0x0F;
inline constexpr uint8_t kVerticalDisplayEnd = 0x12;   // EGA/VGA: low 8 bits
inline constexpr uint8_t kInColorException = 0x17;     // InColor card: exception register

inline constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the cursor start register

}  // namespace pc::abi::crtc
