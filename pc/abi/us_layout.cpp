/*
 * Finds a character's key by position: its index in one of the strings is the index of its key in
 * the matching array. Each shifted string shares the key array of its plain one, so all three must
 * keep the same length and order. Space, line feed and tab are settled before the tables.
 */
#include "pc/abi/us_layout.h"

#include <string_view>

namespace pc {

std::optional<UsKey> UsKeyFor(char32_t c) {
  using K = PhysicalKey;
  static constexpr std::string_view kRow1 = "1234567890-=";
  static constexpr std::string_view kRow1Shifted = "!@#$%^&*()_+";
  static constexpr K kRow1Keys[] = {K::D1, K::D2, K::D3, K::D4, K::D5,    K::D6,
                                    K::D7, K::D8, K::D9, K::D0, K::Minus, K::Equals};
  static constexpr std::string_view kPunct = "[];'`\\,./";
  static constexpr std::string_view kPunctShifted = "{}:\"~|<>?";
  static constexpr K kPunctKeys[] = {K::LBracket, K::RBracket, K::Semicolon,
                                     K::Quote,    K::Backquote, K::Backslash,
                                     K::Comma,    K::Period,    K::Slash};
  static constexpr std::string_view kLetters = "qwertyuiopasdfghjklzxcvbnm";
  static constexpr K kLetterKeys[] = {K::Q, K::W, K::E, K::R, K::T, K::Y, K::U, K::I, K::O,
                                      K::P, K::A, K::S, K::D, K::F, K::G, K::H, K::J, K::K,
                                      K::L, K::Z, K::X, K::C, K::V, K::B, K::N, K::M};
  if (c == ' ') return UsKey{K::Space, false};
  if (c == '\n') return UsKey{K::Enter, false};
  if (c == '\t') return UsKey{K::Tab, false};
  // Has to come before the cast to char: U+0141 would otherwise be cut to 41h and typed as a
  // capital A.
  if (c < 0x21 || c > 0x7E) return std::nullopt;
  const char ch = char(c);
  const bool upper = ch >= 'A' && ch <= 'Z';
  const char lower = upper ? char(ch - 'A' + 'a') : ch;
  // 'Q' is folded to 'q', found at index 0, and gives K::Q with Shift.
  if (size_t i = kLetters.find(lower); i != std::string_view::npos) return UsKey{kLetterKeys[i], upper};
  if (size_t i = kRow1.find(ch); i != std::string_view::npos) return UsKey{kRow1Keys[i], false};
  // '@' stands at index 1, as '2' does in kRow1, so it gives K::D2 with Shift.
  if (size_t i = kRow1Shifted.find(ch); i != std::string_view::npos) return UsKey{kRow1Keys[i], true};
  if (size_t i = kPunct.find(ch); i != std::string_view::npos) return UsKey{kPunctKeys[i], false};
  if (size_t i = kPunctShifted.find(ch); i != std::string_view::npos)
    return UsKey{kPunctKeys[i], true};
  return std::nullopt;
}

}  // namespace pc
