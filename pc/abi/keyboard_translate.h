// The BIOS translation of a key press into the key word it stores (US
// layout): scan code in the high byte, character (or 00h, or E0h for the
// separate cursor block) in the low byte. The special keys (Shift, Ctrl,
// Alt, the locks, Alt + keypad digits, Print Screen, Pause, Break, SysReq)
// are the INT 09h handler's own business and never reach these tables.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/abi/keyboard_kind.h"
#include "pc/core/memory.h"

namespace pc {

struct KeyState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
  bool caps_lock = false;
};

// The word stored for the make code `make` (E0h-prefixed when `e0`), or
// none. An 84-key BIOS stores none of the extended-only words and treats an
// E0h-prefixed key as its twin on the keypad or main block.
std::optional<KeyCode> TranslateKey(uint8_t make, bool e0, const KeyState& s, KeyboardKind kind);

// Words that only the extended functions (INT 16h 10h/11h) return:
// functions 00h/01h skip them. Inline: every key read and status call asks.
constexpr bool IsExtendedOnly(KeyCode k) {
  const uint8_t scan = uint8_t(k >> 8);
  const uint8_t ch = uint8_t(k);
  if (scan >= 0x85 && scan != 0xE0) return true;
  if (ch != 0) return false;
  switch (scan) {
    case 0x01: case 0x0E: case 0x1A: case 0x1B: case 0x1C: case 0x27: case 0x28: case 0x29:
    case 0x2B: case 0x33: case 0x34: case 0x35: case 0x37: case 0x4A: case 0x4C: case 0x4E:
      return true;
    default:
      return false;
  }
}

// The word as functions 00h/01h return it: the separate cursor block's E0h
// character becomes 00h, and keypad Enter and keypad / (scan E0h) get the
// scan codes of their main-block twins.
constexpr KeyCode CompatibleWord(KeyCode k) {
  const uint8_t scan = uint8_t(k >> 8);
  const uint8_t ch = uint8_t(k);
  if (scan == 0xE0) return KeyCode(((ch == 0x2F ? 0x35 : 0x1C) << 8) | ch);
  if (ch == 0xE0 && scan != 0) return KeyCode(k & 0xFF00);
  return k;
}

// The digit a keypad key stands for in Alt + keypad entry, or -1.
int KeypadDigit(uint8_t make);

}  // namespace pc
