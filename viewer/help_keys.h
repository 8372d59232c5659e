// The help window's and the topic index's key command tables. Both have the
// line editor's table layout (entries of L, L - 1 key bytes, a command byte;
// 0 ends the table; a fixed area of kKeyTableBytes) and sit in the program
// image behind their markers, so a program's keys can be changed in its
// executable file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/core/memory.h"
#include "screen/edit_keys.h"

namespace viewer {

inline constexpr size_t kKeyTableBytes = screen::kEditKeyTableBytes;

// Commands of the help window.
enum HelpCommand : uint8_t {
  HelpNone = 0,
  HelpRefUp = 2,
  HelpRefDown = 3,
  HelpPageUp = 4,
  HelpPageDown = 5,
  HelpRefLeft = 6,
  HelpRefRight = 7,
  HelpLeave = 8,
  HelpFollow = 9,
  HelpPrevious = 10,
  HelpFirstPage = 11,
  HelpLastPage = 12,
  HelpIndex = 13,
  HelpExitFirst = 15,  // 15-18: leave with that code; the caller binds keys
  HelpExitLast = 18,
};

// Commands of the topic index (the pick list); the previous-topic key joins
// them as HelpPrevious while the list runs.
enum PickCommand : uint8_t {
  PickUp = 2,
  PickDown = 3,
  PickPageUp = 4,
  PickPageDown = 5,
  PickLeft = 6,
  PickRight = 7,
  PickLeave = 8,
  PickChoose = 9,
  PickFirst = 11,
  PickLast = 12,
};

inline constexpr std::string_view kHelpKeyMarker = "bwhelp key array";
inline constexpr std::string_view kPickKeyMarker = "bwpick key array";

// Marker (length byte and text) followed by the default table and the zero
// rest of its area: the bytes a program's image carries.
static_assert(kHelpKeyMarker.size() == screen::kEditKeyMarker.size() &&
              kPickKeyMarker.size() == screen::kEditKeyMarker.size());
using KeyArrayImage = screen::EditKeyArrayImage;
inline constexpr size_t kKeyTableOffset = screen::kEditKeyTableOffset;
const KeyArrayImage& DefaultHelpKeyArray();
const KeyArrayImage& DefaultPickKeyArray();

// Appends an entry binding `key` to `command` to the table at `table` (PC
// memory); false, with the table unchanged, when its area has no room.
bool AddKeyCommand(pc::Memory& mem, pc::FarPtr table, pc::KeyCode key, uint8_t command);
// Appends to `to` every entry of `from` bound to `command`, bound to `as`
// instead; false when `to` has no room for all of them (those that fit stay).
bool CopyKeyEntries(pc::Memory& mem, pc::FarPtr from, uint8_t command, pc::FarPtr to, uint8_t as);
// Offset of the table's end byte (the first free byte of its area).
size_t KeyTableEnd(const pc::Memory& mem, pc::FarPtr table);
// Ends the table at `end` again, clearing what was appended behind it.
void CutKeyTable(pc::Memory& mem, pc::FarPtr table, size_t end);

}  // namespace viewer
