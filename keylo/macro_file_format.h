// The macro file: a 4-byte signature (87h 10h 00h 04h), then one record per
// macro until the end of the file, little-endian throughout:
//
//   trigger KeyCode (2), n (2), n KeyCodes, FFFFh (2), name length L (1), L bytes
//
// Bytes 2..5+2n of a record are the stored KeyList. There is no count, no
// end marker and no checksum. A record that claims more than 1000 keys, ends
// its list with anything but FFFFh or has a name longer than 80 characters is
// refused like a cut one: the file is taken only up to the record before it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/core/memory.h"

namespace keylo {

using pc::KeyCode;

inline constexpr std::array<uint8_t, 4> kMacroFileSignature = {0x87, 0x10, 0x00, 0x04};
inline constexpr uint16_t kMacroFileMaxKeys = 1000;
inline constexpr uint8_t kMacroFileMaxName = 80;
inline constexpr KeyCode kMacroFileListEnd = 0xFFFF;

struct MacroFileRecord {
  KeyCode trigger = 0;
  std::vector<KeyCode> keys;
  std::string name;  // empty: unnamed
  friend bool operator==(const MacroFileRecord&, const MacroFileRecord&) = default;
};

enum class MacroFileStatus {
  Ok,
  ShortSignature,  // fewer than 4 bytes
  BadSignature,
  BadRecord,       // cut short, or a count, terminator or name length out of bounds
};

struct ParsedMacroFile {
  MacroFileStatus status = MacroFileStatus::Ok;
  std::vector<MacroFileRecord> records;  // every whole record before a bad one
  size_t bad_offset = 0;                 // where the refused record starts
};

// The head of a record (trigger and count) and the fields behind its keys
// are checked before anything is read into a buffer sized for the limits.
inline bool MacroFileCountFits(uint16_t n) { return n <= kMacroFileMaxKeys; }
inline bool MacroFileNameFits(uint8_t length) { return length <= kMacroFileMaxName; }

ParsedMacroFile ParseMacroFile(std::span<const uint8_t> bytes);

// The bytes of a file holding these records in this order. A record's keys
// must not include FFFFh; the caller keeps to the limits above.
std::vector<uint8_t> EncodeMacroFile(const std::vector<MacroFileRecord>& records);

}  // namespace keylo
