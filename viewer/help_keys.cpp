/*
 * Supplies the default key tables of the help window and the pick list, and edits such tables in
 * the program's memory. An entry is a length byte, the key's bytes and a command byte; the length
 * counts what follows it, and a zero length ends the table. AddKeyCommand and CopyKeyEntries
 * append where KeyTableEnd finds that zero and write a new one behind the entry. No write goes
 * past kKeyTableBytes, provided the offsets passed in lie within the table.
 */
#include "viewer/help_keys.h"

namespace viewer {

const KeyArrayImage& DefaultHelpKeyArray() {
  static const KeyArrayImage image = screen::BuildKeyArray(kHelpKeyMarker, {
      {{0x00, 0x48}, HelpRefUp},       // Up
      {{0x05}, HelpRefUp},             // Ctrl-E
      {{0x17}, HelpRefUp},             // Ctrl-W
      {{0x00, 0x50}, HelpRefDown},     // Down
      {{0x18}, HelpRefDown},           // Ctrl-X
      {{0x1A}, HelpRefDown},           // Ctrl-Z
      {{0x00, 0x49}, HelpPageUp},      // PgUp
      {{0x12}, HelpPageUp},            // Ctrl-R
      {{0x00, 0x51}, HelpPageDown},    // PgDn
      {{0x03}, HelpPageDown},          // Ctrl-C
      {{0x00, 0x4B}, HelpRefLeft},     // Left
      {{0x13}, HelpRefLeft},           // Ctrl-S
      {{0x00, 0x4D}, HelpRefRight},    // Right
      {{0x04}, HelpRefRight},          // Ctrl-D
      {{0x1B}, HelpLeave},             // Esc
      {{0x0D}, HelpFollow},            // Enter
      {{0x00, 0x68}, HelpPrevious},    // Alt-F1
      {{0x00, 0x47}, HelpFirstPage},   // Home
      {{0x11, 0x12}, HelpFirstPage},   // Ctrl-Q Ctrl-R
      {{0x00, 0x4F}, HelpLastPage},    // End
      {{0x11, 0x03}, HelpLastPage},    // Ctrl-Q Ctrl-C
      {{0x00, 0x3B}, HelpIndex},       // F1
  });  // constant data, built once
  return image;
}

// The same keys as in the help window, less Alt-F1 and F1. A leading 00h marks an extended key,
// and 11h begins a two-key sequence.
const KeyArrayImage& DefaultPickKeyArray() {
  static const KeyArrayImage image = screen::BuildKeyArray(kPickKeyMarker, {
      {{0x00, 0x48}, PickUp},          // Up
      {{0x05}, PickUp},                // Ctrl-E
      {{0x17}, PickUp},                // Ctrl-W
      {{0x00, 0x50}, PickDown},        // Down
      {{0x18}, PickDown},              // Ctrl-X
      {{0x1A}, PickDown},              // Ctrl-Z
      {{0x00, 0x49}, PickPageUp},      // PgUp
      {{0x12}, PickPageUp},            // Ctrl-R
      {{0x00, 0x51}, PickPageDown},    // PgDn
      {{0x03}, PickPageDown},          // Ctrl-C
      {{0x00, 0x4B}, PickLeft},        // Left
      {{0x13}, PickLeft},              // Ctrl-S
      {{0x00, 0x4D}, PickRight},       // Right
      {{0x04}, PickRight},             // Ctrl-D
      {{0x1B}, PickLeave},             // Esc
      {{0x0D}, PickChoose},            // Enter
      {{0x00, 0x47}, PickFirst},       // Home
      {{0x11, 0x12}, PickFirst},       // Ctrl-Q Ctrl-R
      {{0x00, 0x4F}, PickLast},        // End
      {{0x11, 0x03}, PickLast},        // Ctrl-Q Ctrl-C
  });
  return image;
}

// Gives the offset of the zero length byte, stepping over whole entries: length 2 moves on by 3. A
// full table gives kKeyTableBytes, which makes the room checks of both appending functions fail.
size_t KeyTableEnd(const pc::Memory& mem, pc::FarPtr table) {
  size_t pos = 0;
  while (pos < kKeyTableBytes) {
    const uint8_t l = mem.Read8(table.Plus(int32_t(pos)));
    if (l == 0) return pos;
    pos += l + 1u;
  }
  return kKeyTableBytes;  // a table that fills its area (or runs past it)
}

bool AddKeyCommand(pc::Memory& mem, pc::FarPtr table, pc::KeyCode key, uint8_t command) {
  const size_t end = KeyTableEnd(mem, table);
  // A zero low byte means an extended key with its scan code in the high byte. 4800h is stored as
  // 3, 00h, 48h, command; 0005h as 2, 05h, command.
  const bool two = uint8_t(key) == 0;
  const size_t entry = 1 + (two ? 2 : 1) + 1;
  if (end + entry + 1 > kKeyTableBytes) return false;  // the end byte must fit too
  size_t at = end;
  mem.Write8(table.Plus(int32_t(at++)), uint8_t(entry - 1));
  if (two) {
    mem.Write8(table.Plus(int32_t(at++)), 0x00);
    mem.Write8(table.Plus(int32_t(at++)), uint8_t(key >> 8));
  } else {
    mem.Write8(table.Plus(int32_t(at++)), uint8_t(key));
  }
  mem.Write8(table.Plus(int32_t(at++)), command);
  mem.Write8(table.Plus(int32_t(at)), 0);
  return true;
}

// Appends to `to` the keys that `from` binds to `command`, bound to `as` instead. True also when
// nothing matched; on false, entries copied before the room ran out stay in place.
bool CopyKeyEntries(pc::Memory& mem, pc::FarPtr from, uint8_t command, pc::FarPtr to, uint8_t as) {
  size_t pos = 0;
  while (pos < kKeyTableBytes) {
    const uint8_t l = mem.Read8(from.Plus(int32_t(pos)));
    // An entry that would run past the area is not read, so damaged lengths end the scan.
    if (l == 0 || pos + l + 1u > kKeyTableBytes) break;
    if (mem.Read8(from.Plus(int32_t(pos + l))) == command) {
      // Looked up again for each match, since the copy before it moved the end.
      const size_t end = KeyTableEnd(mem, to);
      // The entry takes l + 1 bytes and the new end byte one more.
      if (end + l + 2u > kKeyTableBytes) return false;
      // Copies the length and key bytes but not the command: with l = 3, bytes 0 to 2, then `as`
      // goes to byte 3.
      for (size_t i = 0; i < l; ++i)
        mem.Write8(to.Plus(int32_t(end + i)), mem.Read8(from.Plus(int32_t(pos + i))));
      mem.Write8(to.Plus(int32_t(end + l)), as);
      mem.Write8(to.Plus(int32_t(end + l + 1)), 0);
    }
    pos += l + 1u;
  }
  return true;
}

// Zeroes everything from `end` on. Given an offset KeyTableEnd returned earlier, it removes the
// entries appended since; an `end` at or past the table's size changes nothing.
void CutKeyTable(pc::Memory& mem, pc::FarPtr table, size_t end) {
  for (size_t at = end; at < kKeyTableBytes; ++at) mem.Write8(table.Plus(int32_t(at)), 0);
}

}  // namespace viewer
