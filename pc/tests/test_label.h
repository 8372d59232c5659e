// A test name part (ctest shows it) made from a key script or other text:
// brackets as parentheses, spaces as '_' and other unsafe characters as xHH,
// so names stay distinct.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace pc {

inline std::string Label(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (std::isalnum(u) || ch == '+' || ch == '-' || ch == '=' || ch == '.') {
      out += ch;
    } else if (ch == '<' || ch == '>') {
      out += ch == '<' ? '(' : ')';
    } else if (ch == ' ') {
      out += '_';
    } else {
      out += {'x', kHex[u >> 4], kHex[u & 15]};
    }
  }
  return out.empty() ? "empty" : out;
}

}  // namespace pc
