#include "screen/edit_keys.h"

#include <algorithm>
#include <vector>

#include "screen/marker_table.h"

namespace screen {

namespace {

EditKeyArrayImage BuildDefault() {
  return BuildKeyArray(kEditKeyMarker, {
      {{0x00, 0x00}, CmdQuit},        // Ctrl-Break
      {{0x00, 0x3B}, CmdHelp},        // F1
      {{0x00, 0x47}, CmdHome},        // Home
      {{0x00, 0x4B}, CmdLeft},        // Left
      {{0x00, 0x4D}, CmdRight},       // Right
      {{0x00, 0x4F}, CmdEnd},         // End
      {{0x00, 0x52}, CmdInsToggle},   // Ins
      {{0x00, 0x53}, CmdDelChar},     // Del
      {{0x00, 0x73}, CmdWordLeft},    // Ctrl-Left
      {{0x00, 0x74}, CmdWordRight},   // Ctrl-Right
      {{0x00, 0x75}, CmdDelToEnd},    // Ctrl-End
      {{0x00, 0x77}, CmdDelToStart},  // Ctrl-Home
      {{0x01}, CmdWordLeft},          // Ctrl-A
      {{0x04}, CmdRight},             // Ctrl-D
      {{0x06}, CmdWordRight},         // Ctrl-F
      {{0x07}, CmdDelChar},           // Ctrl-G
      {{0x08}, CmdDelLeft},           // Backspace
      {{0x0D}, CmdAccept},            // Enter
      {{0x10}, CmdLiteral},           // Ctrl-P
      {{0x12}, CmdRestore},           // Ctrl-R
      {{0x13}, CmdLeft},              // Ctrl-S
      {{0x14}, CmdDelWord},           // Ctrl-T
      {{0x18}, CmdDelLine},           // Ctrl-X
      {{0x19}, CmdDelLine},           // Ctrl-Y
      {{0x1B}, CmdQuit},              // Esc
      {{0x7F}, CmdDelLeft},           // Ctrl-Backspace
      {{0x11, 0x04}, CmdEnd},         // Ctrl-Q D
      {{0x11, 0x0C}, CmdRestore},     // Ctrl-Q L
      {{0x11, 0x13}, CmdHome},        // Ctrl-Q S
      {{0x11, 0x19}, CmdDelToEnd},    // Ctrl-Q Y
      {{0x00, 0xEF}, CmdAccept},      // mouse pseudo-keys
      {{0x00, 0xEE}, CmdQuit},
      {{0x00, 0xED}, CmdHelp},
  });
}

uint8_t ControlLetter(uint8_t c) {
  const uint8_t upper = (c >= 'a' && c <= 'z') ? uint8_t(c - 0x20) : c;
  return (upper >= 0x41 && upper <= 0x5F) ? uint8_t(upper - 0x40) : c;
}

enum class Lookup { Found, NeedMore, NoEntry };

// Entries in table order; an entry fits when its keys and the buffer agree
// over the buffer's length, and the first fitting entry decides. The scan
// never leaves the table's fixed area.
Lookup Find(const pc::Memory& mem, pc::FarPtr table, const uint8_t* buf, size_t n,
            uint8_t& command) {
  size_t pos = 0;
  while (pos < kEditKeyTableBytes) {
    const uint8_t l = mem.Read8(table.Plus(int32_t(pos)));
    if (l == 0) break;
    const size_t keys = l - 1u;
    if (pos + 1 + keys + 1 > kEditKeyTableBytes) break;  // an entry cut off by the area's end
    bool fits = n <= keys;
    for (size_t i = 0; fits && i < n; ++i)
      fits = mem.Read8(table.Plus(int32_t(pos + 1 + i))) == buf[i];
    if (fits) {
      if (n < keys) return Lookup::NeedMore;
      command = mem.Read8(table.Plus(int32_t(pos + 1 + keys)));
      return Lookup::Found;
    }
    pos += keys + 2;
  }
  return Lookup::NoEntry;
}

}  // namespace

EditKeyArrayImage BuildKeyArray(std::string_view marker, std::initializer_list<KeyTableEntry> entries) {
  EditKeyArrayImage image{};
  marker = marker.substr(0, kEditKeyMarker.size());
  image[0] = uint8_t(marker.size());
  std::copy(marker.begin(), marker.end(), image.begin() + 1);
  size_t at = kEditKeyTableOffset;
  for (const KeyTableEntry& e : entries) {
    if (at + e.keys.size() + 2 >= image.size()) break;  // no room for it and the end byte
    image[at++] = uint8_t(e.keys.size() + 1);
    for (uint8_t k : e.keys) image[at++] = k;
    image[at++] = e.command;
  }
  return image;  // the end byte and the rest of the area are zero
}

const EditKeyArrayImage& DefaultEditKeyArray() {
  static const EditKeyArrayImage image = BuildDefault();  // constant data, built once
  return image;
}

std::optional<pc::FarPtr> FindEditKeyTable(const pc::Memory& mem, pc::FarPtr image, uint32_t bytes) {
  return FindMarkerTable(mem, image, bytes, kEditKeyMarker);
}

uint8_t ReadCommand(const pc::Memory& mem, pc::FarPtr table, const KeyReader& reader,
                    pc::KeyCode& last_key, bool letters_as_ctrl) {
  uint8_t buf[kMaxKeySequence + 2];
  size_t n = 0;
  for (;;) {
    const pc::KeyCode key = reader();
    last_key = key;
    const uint8_t ch = uint8_t(key);
    if (ch == 0) {
      buf[n++] = 0x00;
      buf[n++] = uint8_t(key >> 8);
    } else {
      const bool later_key = n > 0;
      buf[n++] = (later_key && letters_as_ctrl) ? ControlLetter(ch) : ch;
    }
    uint8_t command = CmdNone;
    switch (Find(mem, table, buf, n, command)) {
      case Lookup::Found: return command;
      case Lookup::NeedMore:
        if (n + 2 > sizeof buf) return CmdNone;  // no longer sequence can be stored
        break;
      case Lookup::NoEntry:
        return (n == 1 && buf[0] >= 0x20 && buf[0] != 0x7F) ? CmdChar : CmdNone;
    }
  }
}

}  // namespace screen
