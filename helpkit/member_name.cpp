/*
 * Judges and formats member names by their text alone, without asking DOS whether anything exists.
 * SafeMemberPath splits a name into components and refuses the whole name if one of them is unfit;
 * IsDosName then judges a single component, and PrintableName makes a name fit for the screen.
 */
#include "helpkit/member_name.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace helpkit {
namespace {

bool IsDeviceName(std::string_view component) {
  static constexpr std::array<std::string_view, 14> kDevices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4",
      "LPT1", "LPT2", "LPT3", "CLOCK$", "EMMXXXX0", "CONFIG$"};
  // Only the part before the first dot decides, as in DOS: \"nul.txt\" is compared as NUL.
  const std::string_view base = component.substr(0, component.find('.'));
  std::string upper;
  for (char c : base) upper += char(std::toupper(static_cast<unsigned char>(c)));
  // A trailing space or dot is dropped by DOS, so "CON " is CON too.
  while (!upper.empty() && (upper.back() == ' ' || upper.back() == '.')) upper.pop_back();
  for (std::string_view d : kDevices) {
    if (upper == d) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> SafeMemberPath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  if (name[0] == '\\' || name[0] == '/') return std::nullopt;
  std::vector<std::string> parts;
  std::string cur;
  // Closes the component gathered in cur. It runs at each separator and once more after the loop,
  // so \"A\\B\" gives A and B, while \"A\\\\B\" and \"A\\\" fail on an empty component.
  auto finish = [&]() -> bool {
    if (cur.empty() || cur == "." || cur == "..") return false;
    if (IsDeviceName(cur)) return false;
    parts.push_back(cur);
    cur.clear();
    return true;
  };
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ':') return std::nullopt;
    if (c == '\\' || c == '/') {
      if (!finish()) return std::nullopt;
    } else {
      cur += c;
    }
  }
  if (!finish()) return std::nullopt;
  return parts;
}

bool IsDosName(std::string_view component) {
  auto allowed = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
  };
  const size_t dot = component.find('.');
  const std::string_view base = component.substr(0, dot);
  // Everything after the first dot counts as the extension, so \"A.B.C\" gives \"B.C\", which
  // passes the length test but fails below because a dot is not an allowed character.
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (!allowed(c)) return false;
  return true;
}

std::string PrintableName(std::string_view name) {
  std::string out;
  for (char c : name) {
    // Without the unsigned form, bytes from 80h up could be negative and would pass for control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace helpkit
