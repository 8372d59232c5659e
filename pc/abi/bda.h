// The BIOS data area at 0040:0000: offsets of the fields the BIOS, DOS and
// programs share. Every field is a real byte of PC memory.
#pragma once

#include <cstdint>

#include "pc/core/far_ptr.h"

namespace pc::bda {

inline constexpr uint16_t kSegment = 0x0040;
constexpr FarPtr At(uint16_t offset) { return FarPtr{kSegment, offset}; }

// Equipment and memory.
inline constexpr uint16_t kEquipment = 0x0010;     // word: INT 11h answer
inline constexpr uint16_t kMemorySizeKb = 0x0013;  // word: INT 12h answer
// Keyboard.
inline constexpr uint16_t kShiftFlags = 0x0017;    // byte: Shift/Ctrl/Alt down, locks, Insert
inline constexpr uint16_t kShiftFlags2 = 0x0018;   // byte: left Ctrl/Alt, SysReq, Pause, keys held
inline constexpr uint16_t kAltKeypad = 0x0019;     // byte: Alt + keypad digits so far
inline constexpr uint16_t kKbdHead = 0x001A;       // word: buffer head offset
inline constexpr uint16_t kKbdTail = 0x001C;       // word: buffer tail offset
inline constexpr uint16_t kKbdBuffer = 0x001E;     // 16 words by default
inline constexpr uint16_t kKbdBufferEnd = 0x003E;
inline constexpr uint16_t kKbdStart = 0x0080;      // word: buffer start offset
inline constexpr uint16_t kKbdEnd = 0x0082;        // word: buffer end offset
inline constexpr uint16_t kKbdStatus3 = 0x0096;    // byte: E0/E1 seen, right Ctrl/Alt, 101-key present
inline constexpr uint16_t kKbdLeds = 0x0097;       // byte
// Video.
inline constexpr uint16_t kVideoMode = 0x0049;     // byte
inline constexpr uint16_t kColumns = 0x004A;       // word
inline constexpr uint16_t kPageSize = 0x004C;      // word: bytes per page
inline constexpr uint16_t kPageStart = 0x004E;     // word: offset of the active page
inline constexpr uint16_t kCursorPos = 0x0050;     // 8 words: (row << 8) | column per page
inline constexpr uint16_t kCursorShape = 0x0060;   // word: end line (low), start line (high)
inline constexpr uint16_t kActivePage = 0x0062;    // byte
inline constexpr uint16_t kCrtcPort = 0x0063;      // word: 3B4h or 3D4h
inline constexpr uint16_t kModeControl = 0x0065;   // byte: last value written to 3x8h
inline constexpr uint16_t kPalette = 0x0066;       // byte: CGA colour register
inline constexpr uint16_t kRowsMinus1 = 0x0084;    // byte: EGA and later
inline constexpr uint16_t kCharHeight = 0x0085;    // word: scan lines per character
inline constexpr uint16_t kEgaInfo = 0x0087;       // byte: EGA misc info
inline constexpr uint16_t kEgaSwitches = 0x0088;   // byte
inline constexpr uint16_t kVgaFlags = 0x0089;      // byte
// Timer.
inline constexpr uint16_t kTickCount = 0x006C;     // dword: ticks since midnight
inline constexpr uint16_t kMidnight = 0x0070;      // byte: set when the count wraps
inline constexpr uint16_t kBreakFlag = 0x0071;     // byte: bit 7 = Ctrl-Break pressed
inline constexpr uint16_t kResetFlag = 0x0072;     // word
// Free for applications (inter-application communication area).
inline constexpr uint16_t kUserArea = 0x00F0;      // 16 bytes

inline constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pc::bda
