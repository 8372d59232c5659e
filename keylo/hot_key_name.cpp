/*
 * Turns a hot key, with shift bits in the high byte and a scan code in the low one, into display
 * text by rebuilding the key code that the key names understand.
 */
#include "keylo/hot_key_name.h"

#include "macro/key_text.h"

namespace keylo {

namespace {
constexpr size_t kPrefixLimit = 27;
constexpr size_t kNameLimit = 40;
// The codes under which the key names know F11 and F12.
constexpr uint8_t kScanF11 = 0x57, kScanF12 = 0x58, kNamedF11 = 0x85, kNamedF12 = 0x86;

constexpr std::array<uint8_t, 0x36> BuildScanToChar() {
  std::array<uint8_t, 0x36> t{};
  auto put = [&t](uint8_t from, const char* chars) {
    for (uint8_t i = 0; chars[i] != 0; ++i) t[from + i] = uint8_t(chars[i]);
  };
  t[0x01] = 0x1B;
  put(0x02, "1234567890-=");
  t[0x0E] = 0x08;
  t[0x0F] = 0x09;
  put(0x10, "QWERTYUIOP[]");
  t[0x1C] = 0x0D;
  t[0x1D] = ' ';
  put(0x1E, "ASDFGHJKL;'`");
  t[0x2A] = ' ';
  t[0x2B] = '\\';
  put(0x2C, "ZXCVBNM,./");
  return t;
}

bool HasCharacter(uint8_t scan) {
  // 1Dh and 2Ah have table entries but are left out; stopping at 35h also keeps the lookup inside
  // the table's 36h entries.
  return (scan >= 0x01 && scan <= 0x1C) || (scan >= 0x1E && scan <= 0x29) || (scan >= 0x2B && scan <= 0x35);
}
}  // namespace

const std::array<uint8_t, 0x36> ScanToChar = BuildScanToChar();

std::string HotKeyName(resident::HotKey key) {
  uint8_t scan = uint8_t(key);
  if (scan == kScanF11) scan = kNamedF11;
  if (scan == kScanF12) scan = kNamedF12;
  const uint8_t shifts = uint8_t(key >> 8);
  std::string prefix;
  auto add = [&prefix](uint8_t bit, uint8_t shifts_set, const char* name) {
    // All four prefixes together come to exactly 27 characters, so none is cut.
    if ((shifts_set & bit) != 0) prefix = (prefix + name).substr(0, kPrefixLimit);
  };
  add(0x04, shifts, "<Ctrl>");
  add(0x08, shifts, "<Alt>");
  add(0x02, shifts, "<LShift>");
  add(0x01, shifts, "<RShift>");
  // 0x0829 gives the Alt prefix and scan 29h with its backquote, code 2960h; F11, by now 85h, has
  // no character and becomes 8500h.
  const uint16_t code = HasCharacter(scan) ? uint16_t(scan * 256 + ScanToChar[scan]) : uint16_t(scan * 256);
  return (prefix + macro::KeyToText(code).text).substr(0, kNameLimit);
}

}  // namespace keylo
