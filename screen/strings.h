// Routines on length-prefixed strings (at most 255 characters) in the PC
// character set: padding, trimming, case conversion that knows the accented
// letters of code page 437, and searching a memory block for a byte pattern.
// All are pure functions; a result that would pass 255 characters is cut.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace screen {

inline constexpr size_t kMaxString = 255;
inline constexpr uint16_t kNotFound = 0xFFFF;

// Appends `fill` up to `length` characters; a string that is already as long
// or longer is returned unchanged (never cut).
std::string PadRight(std::string_view s, char fill, size_t length);
std::string PadRightBlanks(std::string_view s, size_t length);

// Removes every character <= 20h (blanks and control characters) from the
// end, then from the start.
std::string StripControls(std::string_view s);

uint8_t UpperChar(uint8_t c);
uint8_t LowerChar(uint8_t c);
std::string UpperString(std::string_view s);
std::string LowerString(std::string_view s);

// Offset of the first occurrence of `pattern` in `block`, or kNotFound. Both
// lengths are 16-bit; an empty pattern or one longer than the block is never
// found.
uint16_t FindBytes(std::span<const uint8_t> block, std::span<const uint8_t> pattern);
// As FindBytes, comparing both sides through UpperChar.
uint16_t FindBytesNoCase(std::span<const uint8_t> block, std::span<const uint8_t> pattern);

}  // namespace screen
