/*
 * Pads, trims, changes case and searches in the PC character set. UpperChar is the base of both
 * UpperString and the caseless search, so accented letters that share a plain capital also match
 * each other there. Lowering is not a full inverse of raising: 85h becomes 'A', which lowers to
 * 'a'.
 */
#include "screen/strings.h"

#include <array>

namespace screen {

namespace {

// Capitals of the accented small letters 81h..A7h; letters without a capital
// in the character set get the plain capital letter.
constexpr std::array<uint8_t, 0x27> kUpper81 = [] {
  std::array<uint8_t, 0x27> t{};
  // Start from the identity, so that codes not set below, such as 8Eh, map to themselves and not
  // to 0.
  for (int i = 0; i < 0x27; ++i) t[size_t(i)] = uint8_t(0x81 + i);
  auto set = [&t](int from, int to) { t[size_t(from - 0x81)] = uint8_t(to); };
  set(0x81, 0x9A); set(0x82, 0x90); set(0x83, 0x41); set(0x84, 0x8E); set(0x85, 0x41);
  set(0x86, 0x8F); set(0x87, 0x80); set(0x88, 0x45); set(0x89, 0x45); set(0x8A, 0x45);
  set(0x8B, 0x49); set(0x8C, 0x49); set(0x8D, 0x49); set(0x91, 0x92); set(0x93, 0x4F);
  set(0x94, 0x99); set(0x95, 0x4F); set(0x96, 0x55); set(0x97, 0x55); set(0x98, 0x59);
  set(0xA0, 0x41); set(0xA1, 0x49); set(0xA2, 0x4F); set(0xA3, 0x55); set(0xA4, 0xA5);
  set(0xA6, 0x41); set(0xA7, 0x4F);
  return t;
}();

uint16_t Find(std::span<const uint8_t> block, std::span<const uint8_t> pattern, bool no_case) {
  // With the block held to FFFFh bytes, the highest offset a match can have is FFFEh, which never
  // collides with kNotFound.
  const size_t blen = block.size() > 0xFFFF ? 0xFFFF : block.size();
  const size_t plen = pattern.size() > 0xFFFF ? 0xFFFF : pattern.size();
  // Must come before pattern[0] is read.
  if (plen == 0 || blen < plen) return kNotFound;
  auto fold = [no_case](uint8_t c) { return no_case ? UpperChar(c) : c; };
  const uint8_t first = fold(pattern[0]);
  // This bound keeps block[i + k] in range: a block of 5 and a pattern of 3 try offsets 0, 1 and
  // 2.
  for (size_t i = 0; i + plen <= blen; ++i) {
    if (fold(block[i]) != first) continue;
    size_t k = 1;
    while (k < plen && fold(block[i + k]) == fold(pattern[k])) ++k;
    if (k == plen) return uint16_t(i);
  }
  return kNotFound;
}

}  // namespace

std::string PadRight(std::string_view s, char fill, size_t length) {
  std::string r(s.substr(0, kMaxString));
  if (length > kMaxString) length = kMaxString;
  if (r.size() < length) r.append(length - r.size(), fill);
  return r;
}

std::string PadRightBlanks(std::string_view s, size_t length) { return PadRight(s, ' ', length); }

std::string StripControls(std::string_view s) {
  // A string of blanks only brings end down to 0, so the second loop does not run and the result
  // is empty. The cast keeps codes above 7Fh from comparing as negative and being trimmed.
  size_t end = s.size();
  while (end > 0 && uint8_t(s[end - 1]) <= 0x20) --end;
  size_t begin = 0;
  while (begin < end && uint8_t(s[begin]) <= 0x20) ++begin;
  return std::string(s.substr(begin, end - begin).substr(0, kMaxString));
}

uint8_t UpperChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
  if (c >= 0x81 && c <= 0xA7) return kUpper81[size_t(c - 0x81)];
  return c;
}

uint8_t LowerChar(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return uint8_t(c + 0x20);
  // Only capitals that have their own accented code are listed.
  switch (c) {
    case 0x80: return 0x87;
    case 0x8E: return 0x84;
    case 0x8F: return 0x86;
    case 0x90: return 0x82;
    case 0x92: return 0x91;
    case 0x99: return 0x94;
    case 0x9A: return 0x81;
    case 0xA5: return 0xA4;
    default: return c;
  }
}

std::string UpperString(std::string_view s) {
  std::string r(s.substr(0, kMaxString));
  for (char& c : r) c = char(UpperChar(uint8_t(c)));
  return r;
}

std::string LowerString(std::string_view s) {
  std::string r(s.substr(0, kMaxString));
  for (char& c : r) c = char(LowerChar(uint8_t(c)));
  return r;
}

uint16_t FindBytes(std::span<const uint8_t> block, std::span<const uint8_t> pattern) {
  return Find(block, pattern, false);
}

uint16_t FindBytesNoCase(std::span<const uint8_t> block, std::span<const uint8_t> pattern) {
  return Find(block, pattern, true);
}

}  // namespace screen
