/*
 * Turns the command tail into settings, and hot key words back into readable names. The tail is
 * first split into words; the parser then walks them in order, writes each accepted value straight
 * into the caller's settings and stops at the first refusal, whose message it returns. Each word
 * also carries its offset in the tail, because one option needs the raw text behind it. Hot keys
 * are 16-bit words with shift bits in the high byte and the scan code in the low byte, both when
 * parsed and when named.
 */
#include "viewer/rirev_options.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "pc/text/hex_digit.h"

namespace viewer {

namespace {

struct Word {
  std::string text;
  size_t end = 0;  // offset in the tail just behind the word
};

// The cast keeps characters above 7Fh out of the separators where char is signed.
bool Separator(char c) { return uint8_t(c) <= ' '; }

// Words end at blanks and control characters; a "/" starts a new one.
std::vector<Word> SplitWords(std::string_view tail) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < tail.size()) {
    if (Separator(tail[i])) {
      ++i;
      continue;
    }
    // The first character is taken unchecked, so a leading "/" stays in its word and no word is
    // empty; IsOption and the /S case index into words relying on that. "/B/D" gives "/B" and
    // "/D".
    const size_t from = i++;
    while (i < tail.size() && !Separator(tail[i]) && tail[i] != '/') ++i;
    words.push_back({std::string(tail.substr(from, i - from)), i});
  }
  return words;
}

// A word that begins with "/" or "-" is an option; only two characters make
// a valid one.
bool IsOption(const std::string& w) { return w[0] == '/' || w[0] == '-'; }

// Takes one to four hex digits after an optional "$", so the value fits 16 bits; "$23B" runs 2,
// 23h, 23Bh. The key is left alone on failure.
bool ParseHotKey(std::string word, uint16_t& key) {
  if (!word.empty() && word[0] == '$') word.erase(0, 1);
  if (word.empty() || word.size() > 4) return false;
  uint16_t value = 0;
  for (char c : word) {
    const int digit = pc::text::HexDigit(c);
    if (digit < 0) return false;
    value = uint16_t(value * 16 + digit);
  }
  key = value;
  return true;
}

// Heights below three rows leave no room inside the frame.
bool ParseHeight(const std::string& word, uint16_t rows, uint8_t& height) {
  if (word.empty() || word.size() > 3) return false;
  unsigned value = 0;
  for (char c : word) {
    if (!std::isdigit(uint8_t(c))) return false;
    value = value * 10 + unsigned(c - '0');
  }
  if (value < 3 || value > rows) return false;
  height = uint8_t(value);
  return true;
}

ParseResult Refuse(std::string message) { return {false, std::move(message)}; }

}  // namespace

std::string CompleteHelpName(std::string_view word) {
  std::string name;
  for (char c : word) name.push_back(char(std::toupper(uint8_t(c))));
  const size_t part = name.find_last_of("\\:");
  const size_t dot = name.rfind('.');
  // A dot before the last "\" or ":" belongs to a directory: "..\BWRK" becomes "..\BWRK.HLP",
  // while "BWRK." stays as it is.
  if (dot == std::string::npos || (part != std::string::npos && dot < part)) name += ".HLP";
  return name;
}

// The settings must arrive holding their defaults, and a refusal leaves those already changed as
// they are.
ParseResult ParseCommandLine(std::string_view tail, uint16_t screen_rows, RirevSettings& s) {
  const std::vector<Word> words = SplitWords(tail);
  bool have_file = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i].text;
    const bool more = i + 1 < words.size();
    if (!IsOption(w)) {
      if (have_file) return Refuse("Too many help files specified: " + w);
      const std::string name = CompleteHelpName(w);
      // Measured after completion, so an added ".HLP" counts towards the limit.
      if (name.size() > kMaxHelpName) return Refuse("Invalid parameter: " + w);
      s.help_file = name;
      have_file = true;
      continue;
    }
    // Also stops a lone "/" or "-", which keeps w[1] valid below.
    if (w.size() != 2) return Refuse("Invalid parameter: " + w);
    switch (std::toupper(uint8_t(w[1]))) {
      case 'B': s.black_white = true; break;
      case 'D': s.ems_allowed = false; break;
      case 'M': s.swap_message = false; break;
      case 'N': s.swapping = false; break;
      case 'U': s.unload = true; break;
      case '?': s.usage = true; break;
      case 'E': {
        // Cut from the raw tail, so the child's blanks and slashes survive; parsing ends here, and
        // RIREV's own options must come before /E.
        std::string_view rest = tail.substr(words[i].end);
        while (!rest.empty() && Separator(rest.front())) rest.remove_prefix(1);
        while (!rest.empty() && Separator(rest.back())) rest.remove_suffix(1);
        if (rest.empty()) return Refuse("No program to execute specified");
        s.exec_line = std::string(rest.substr(0, kMaxExecLine));
        s.exec_mode = true;
        return {};
      }
      case 'H':
        if (!more) return Refuse("No help height specified");
        ++i;
        if (!ParseHeight(words[i].text, screen_rows, s.help_height))
          return Refuse("Invalid help height: " + words[i].text);
        break;
      case 'I':
      case 'L':
      case 'P': {
        if (!more) return Refuse("No hot key specified");
        uint16_t key = 0;
        if (!ParseHotKey(words[i + 1].text, key)) return Refuse("Invalid hot key specified");
        const char letter = char(std::toupper(uint8_t(w[1])));
        (letter == 'I' ? s.index_key : letter == 'L' ? s.lookup_key : s.previous_key) = key;
        ++i;
        break;
      }
      case 'S': {
        if (!more) return Refuse("No swap path specified");
        std::string path = words[++i].text;
        // "C:" stays bare, since "C:\" would mean the root instead of the drive's current
        // directory.
        if (path.back() != '\\' && path.back() != ':') path += '\\';
        s.swap_path = path;
        break;
      }
      default:
        return Refuse("Invalid parameter: " + w);
    }
  }
  // Only scan codes are compared, so 023Bh and 043Bh conflict. Defaults count too: "/L 023C" alone
  // clashes with the previous-topic key.
  const uint8_t a = uint8_t(s.lookup_key), b = uint8_t(s.previous_key), c = uint8_t(s.index_key);
  if (a == b || a == c || b == c) return Refuse("Hot key conflict");
  return {};
}

std::string HotKeyName(uint16_t key) {
  std::string name;
  const uint8_t shifts = uint8_t(key >> 8);
  if (shifts & 0x08) name += "<Alt>";
  if (shifts & 0x04) name += "<Ctrl>";
  if (shifts & 0x02) name += "<Left Shift>";
  if (shifts & 0x01) name += "<Right Shift>";
  const uint8_t scan = uint8_t(key);
  // Indexed by scan code less 10h, with dots for codes that have no letter here; 1Eh gives index
  // 14, "A".
  static const char kLetters[] = "QWERTYUIOP....ASDFGHJKL.....ZXCVBNM";
  char text[16];
  if (scan >= 0x3B && scan <= 0x44) {
    std::snprintf(text, sizeof text, "<F%d>", scan - 0x3A);
  } else if (scan == 0x57 || scan == 0x58) {
    std::snprintf(text, sizeof text, "<F%d>", scan - 0x4C);
  } else if (scan >= 0x02 && scan <= 0x0B) {
    // The remainder turns the tenth key, 0Bh, into "0".
    std::snprintf(text, sizeof text, "<%d>", (scan - 1) % 10);
  } else if (scan >= 0x10 && scan <= 0x32 && kLetters[scan - 0x10] != '.') {
    std::snprintf(text, sizeof text, "<%c>", kLetters[scan - 0x10]);
  } else {
    std::snprintf(text, sizeof text, "<Scan %02Xh>", scan);
  }
  return name + text;
}

}  // namespace viewer
