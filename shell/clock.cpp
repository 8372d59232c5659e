// DATE, TIME and PROMPT (whose $ codes show the date and time too).
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "shell/format.h"
#include "shell/interpreter.h"

namespace shell {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string DateText(const Dos::Date& d) {
  return Format("%s %02u-%02u-%04u", kDays[d.weekday % 7], d.month, d.day, d.year);
}

std::string TimeText(const Dos::Time& t) {
  return Format("%2u:%02u:%02u.%02u", t.hour, t.minute, t.second, t.hundredths);
}

// Up to `count` numbers separated by one of `separators`; false for anything else.
bool Numbers(std::string_view s, const char* separators, size_t count, std::vector<int>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j == i || j - i > 4 || out.size() == count) return false;
    out.push_back(std::stoi(std::string(s.substr(i, j - i))));
    if (j == s.size()) break;
    if (!std::strchr(separators, s[j]) || j + 1 == s.size()) return false;
    i = j + 1;
  }
  return !out.empty();
}

// mm-dd-yy or mm-dd-yyyy ('/' and '.' separate as well).
std::optional<Dos::Date> ParseDate(std::string_view s) {
  std::vector<int> n;
  if (!Numbers(s, "-/.", 3, n) || n.size() != 3) return std::nullopt;
  int year = n[2];
  if (year < 100) year += year >= 80 ? 1900 : 2000;
  if (n[0] < 1 || n[0] > 12 || n[1] < 1 || n[1] > 31 || year < 1980 || year > 2099) return std::nullopt;
  return Dos::Date{uint16_t(year), uint8_t(n[0]), uint8_t(n[1]), 0};
}

// hh[:mm[:ss[.cc]]], with an optional a or p after it.
std::optional<Dos::Time> ParseTime(std::string_view s) {
  int add = 0;
  bool twelve = false;
  if (!s.empty() && (std::tolower(static_cast<unsigned char>(s.back())) == 'a' ||
                     std::tolower(static_cast<unsigned char>(s.back())) == 'p')) {
    twelve = true;
    add = std::tolower(static_cast<unsigned char>(s.back())) == 'p' ? 12 : 0;
    s.remove_suffix(1);
  }
  std::vector<int> n;
  if (!Numbers(s, ":.", 4, n)) return std::nullopt;
  n.resize(4, 0);
  int hour = n[0];
  if (twelve) {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = hour % 12 + add;
  }
  if (hour > 23 || n[1] > 59 || n[2] > 59 || n[3] > 99) return std::nullopt;
  return Dos::Time{uint8_t(hour), uint8_t(n[1]), uint8_t(n[2]), uint8_t(n[3])};
}

}  // namespace

// DATE [mm-dd-yy]: show the date and ask for a new one, or set it.
void Interpreter::Date(const std::string& tail) {
  std::string text = TrimLeft(tail);
  if (text.empty()) SayLine("Current date is " + DateText(dos_.GetDate()));
  for (;;) {
    if (text.empty()) {
      Say("Enter new date (mm-dd-yy): ");
      text = TrimLeft(dos_.ReadLine());
      SayLine("");
      if (text.empty()) return;
    }
    const std::optional<Dos::Date> d = ParseDate(text);
    if (d && dos_.SetDate(*d)) return;
    SayLine("Invalid date");
    text.clear();
  }
}

// TIME [hh:mm[:ss[.cc]]]: show the time and ask for a new one, or set it.
void Interpreter::Time(const std::string& tail) {
  std::string text = TrimLeft(tail);
  if (text.empty()) SayLine("Current time is " + TimeText(dos_.GetTime()));
  for (;;) {
    if (text.empty()) {
      Say("Enter new time: ");
      text = TrimLeft(dos_.ReadLine());
      SayLine("");
      if (text.empty()) return;
    }
    const std::optional<Dos::Time> t = ParseTime(text);
    if (t && dos_.SetTime(*t)) return;
    SayLine("Invalid time");
    text.clear();
  }
}

std::string Interpreter::PromptText(std::string_view spec) {
  std::string out;
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] != '$' || i + 1 == spec.size()) {
      out += spec[i];
      continue;
    }
    switch (std::toupper(static_cast<unsigned char>(spec[++i]))) {
      case 'P': out += CurrentDirectoryText(); break;
      case 'N': out += char('A' + dos_.CurrentDrive()); break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case 'T': out += TimeText(dos_.GetTime()); break;
      case 'D': out += DateText(dos_.GetDate()); break;
      case 'V': {
        const auto [major, minor] = dos_.Version();
        out += Format("DOS Version %u.%02u", major, minor);
        break;
      }
      case 'H': out += "\b \b"; break;
      case 'E': out += '\x1B'; break;
      case '_': out += "\r\n"; break;
      default: break;  // an unknown code shows nothing
    }
  }
  return out;
}

// PROMPT [text]: set the prompt ($P$G when none is set).
void Interpreter::PromptCmd(const std::string& tail) {
  std::string text = TrimLeft(tail);
  if (!text.empty() && text[0] == '=') text.erase(0, 1);
  env_.Set("PROMPT", text);
  StoreEnvironment();
}

}  // namespace shell
