// The line editor's command codes and its key command table.
//
// The table is bytes of the program image, right behind the length-prefixed
// marker "bwedit key array", so that it can be found and changed in the
// executable file. Layout of its fixed 151-byte area: entries of one byte L
// (key bytes + 1), L - 1 key bytes and one command byte; a 0 where L would
// be ends the table. A key whose character byte is 0 takes two key bytes:
// 00h and its scan code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/core/memory.h"

namespace screen {

enum EditCommand : uint8_t {
  CmdNone = 0,
  CmdChar = 1,
  CmdLiteral = 2,
  CmdAccept = 3,
  CmdQuit = 4,
  CmdRestore = 5,
  CmdHome = 6,
  CmdEnd = 7,
  CmdLeft = 8,
  CmdRight = 9,
  CmdWordLeft = 10,
  CmdWordRight = 11,
  CmdDelLeft = 12,
  CmdDelChar = 13,
  CmdDelToEnd = 14,
  CmdDelToStart = 15,
  CmdDelLine = 16,
  CmdDelWord = 17,
  CmdInsToggle = 18,
  CmdHelp = 19,
  CmdUserExitFirst = 20,
  CmdUserExitLast = 29,
};

inline constexpr std::string_view kEditKeyMarker = "bwedit key array";
inline constexpr size_t kEditKeyTableBytes = 151;
inline constexpr size_t kMaxKeySequence = 6;

// Marker (length byte and 16 characters) followed by the default table and
// the zero rest of its area: the bytes a program's image carries.
using EditKeyArrayImage = std::array<uint8_t, 1 + kEditKeyMarker.size() + kEditKeyTableBytes>;
const EditKeyArrayImage& DefaultEditKeyArray();
// Offset of the table inside the image (right after the marker).
inline constexpr size_t kEditKeyTableOffset = 1 + kEditKeyMarker.size();

// One entry of a default table: its key bytes and its command.
struct KeyTableEntry {
  std::vector<uint8_t> keys;
  uint8_t command;
};
// The image of a table with this layout behind `marker` (as long as
// kEditKeyMarker, as the other tables' markers are): the entries in order,
// as many as fit with the end byte.
EditKeyArrayImage BuildKeyArray(std::string_view marker, std::initializer_list<KeyTableEntry> entries);

// The table behind its marker in `bytes` bytes of a program's image at
// `image` (the first occurrence of the marker), or nothing.
std::optional<pc::FarPtr> FindEditKeyTable(const pc::Memory& mem, pc::FarPtr image, uint32_t bytes);

using KeyReader = std::function<pc::KeyCode()>;

// Reads keys until they make a command of the table at `table` (PC memory).
// `letters_as_ctrl`: in the second and later keys of a sequence a letter
// counts as its control character.
uint8_t ReadCommand(const pc::Memory& mem, pc::FarPtr table, const KeyReader& reader,
                    pc::KeyCode& last_key, bool letters_as_ctrl = true);

}  // namespace screen
