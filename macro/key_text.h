// Key codes, key names and the text form of a keystroke.
//
// A `KeyCode` is the word the BIOS keyboard service returns: the character
// in the low byte (00h or E0h for keys without one), the scan code in the
// high byte. Its text form is what the macro editor, the list of macros and
// the hot-key settings show: a plain character, or a bracketed special form
// such as "<F1>", "<^A>" or "<Enter>". There is no parser back from text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/core/memory.h"

namespace macro {

using pc::KeyCode;

// Well-known keystrokes (the standard BIOS words).
inline constexpr KeyCode kEscKey = 0x011B;
inline constexpr KeyCode kBackspaceKey = 0x0E08;
inline constexpr KeyCode kTabKey = 0x0F09;
inline constexpr KeyCode kEnterKey = 0x1C0D;
inline constexpr KeyCode kCtrlEnterKey = 0x1C0A;

// The key-name table covers scan codes 00h..A5h; above that the name is "?".
inline constexpr uint8_t kLastNamedScan = 0xA5;

// The name of a scan code, found by skipping that many strings of the
// packed name table ("?" for codes above A5h and for codes that name no key).
std::string_view KeyName(uint8_t scan);

struct KeyText {
  std::string text;  // 1..11 characters
  bool special;      // a bracketed form (true) or a plain character (false)
};
KeyText KeyToText(KeyCode key);

// The keystroke that types `ch` on a US keyboard (the low byte is always ch).
KeyCode CharToKey(uint8_t ch);

// Display widths of the text forms, by table lookups only: one table by
// character, one by scan code, and the five whole words that have forms of
// their own tested first. `InitMacros` builds the tables.
class KeyTextWidths {
 public:
  void Build();
  uint8_t Of(KeyCode key) const;

 private:
  std::array<uint8_t, 256> by_char_{};
  std::array<uint8_t, 256> by_scan_{};
};

}  // namespace macro
