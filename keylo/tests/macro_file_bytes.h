// A macro file's bytes built from the file's layout, for tests that load,
// write or refuse macro files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "macro/key_text.h"

namespace keylo::testing {

using Bytes = std::vector<uint8_t>;
using pc::KeyCode;

// A macro file's bytes from its layout: 87h 10h 00h 04h, then per macro
// the trigger, the count, the keys, FFFFh, the name's length and characters.
class MacroFileBytes {
 public:
  MacroFileBytes() : bytes_{0x87, 0x10, 0x00, 0x04} {}
  MacroFileBytes& Word(uint16_t w) {
    bytes_.push_back(uint8_t(w & 0xFF));
    bytes_.push_back(uint8_t(w >> 8));
    return *this;
  }
  MacroFileBytes& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  MacroFileBytes& Name(std::string_view name) {
    Byte(uint8_t(name.size()));
    for (char c : name) Byte(uint8_t(c));
    return *this;
  }
  // A macro of these keys.
  MacroFileBytes& Keys(KeyCode trigger, const std::vector<KeyCode>& keys, std::string_view name) {
    Word(trigger).Word(uint16_t(keys.size()));
    for (KeyCode k : keys) Word(k);
    return Word(0xFFFF).Name(name);
  }
  // A macro that types `text` and Enter.
  MacroFileBytes& Typing(KeyCode trigger, std::string_view text, std::string_view name) {
    return Keys(trigger, TextKeys(std::string(text) + "\r"), name);
  }
  // The keystroke of each character.
  static std::vector<KeyCode> TextKeys(std::string_view text) {
    std::vector<KeyCode> keys;
    for (char c : text) keys.push_back(macro::CharToKey(uint8_t(c)));
    return keys;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace keylo::testing
