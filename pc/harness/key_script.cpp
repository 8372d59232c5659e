/*
 * Turns a key script, plain text with key names in angle brackets, into the list of presses,
 * releases and waits that types it. ParseKeyScript walks the text once: a plain character goes
 * through KeyForChar to a key and Shift, and the inside of a bracket goes to ParseBracket, which
 * tries a wait, then a single press or release, then modifiers and a key. AddStroke writes whole
 * keystrokes, so what it presses it also releases; the press and release forms leave that to the
 * script. The first error ends parsing and empties the event list, so a failed script yields no
 * events.
 */
#include "pc/harness/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace pc {

namespace {

using K = PhysicalKey;

struct CharKey {
  K key;
  bool shift;
};

// The key (and Shift) that types a character on a US keyboard.
std::optional<CharKey> KeyForChar(char c) {
  // Each string is matched to its key array by index, so order and length must stay in step. "!"
  // is at index 0 of the shifted row and gives K::D1 with Shift.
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
  if (c == ' ') return CharKey{K::Space, false};
  if (c == '\n') return CharKey{K::Enter, false};
  if (c == '\t') return CharKey{K::Tab, false};
  // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
  // accept.
  const char lower = char(std::tolower(static_cast<unsigned char>(c)));
  if (size_t i = kLetters.find(lower); i != std::string_view::npos)
    return CharKey{kLetterKeys[i], c != lower};
  if (size_t i = kRow1.find(c); i != std::string_view::npos) return CharKey{kRow1Keys[i], false};
  if (size_t i = kRow1Shifted.find(c); i != std::string_view::npos)
    return CharKey{kRow1Keys[i], true};
  if (size_t i = kPunct.find(c); i != std::string_view::npos) return CharKey{kPunctKeys[i], false};
  if (size_t i = kPunctShifted.find(c); i != std::string_view::npos)
    return CharKey{kPunctKeys[i], true};
  return std::nullopt;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects a lower-case name, as KeyNamed does; callers pass the text through Lower first.
std::optional<K> ModifierNamed(const std::string& n) {
  if (n == "shift" || n == "lshift") return K::LShift;
  if (n == "rshift") return K::RShift;
  if (n == "ctrl" || n == "lctrl") return K::LCtrl;
  if (n == "rctrl") return K::RCtrl;
  if (n == "alt" || n == "lalt") return K::LAlt;
  if (n == "ralt") return K::RAlt;
  return std::nullopt;
}

// A named key: the key and the modifiers the name itself implies.
struct NamedKey {
  K key;
  std::vector<K> held;
};

std::optional<NamedKey> KeyNamed(const std::string& n) {
  struct Entry {
    std::string_view name;
    K key;
  };
  static constexpr Entry kNames[] = {
      {"enter", K::Enter},        {"return", K::Enter},      {"esc", K::Esc},
      {"escape", K::Esc},         {"tab", K::Tab},           {"backspace", K::Backspace},
      {"bksp", K::Backspace},     {"space", K::Space},       {"up", K::Up},
      {"down", K::Down},          {"left", K::Left},         {"right", K::Right},
      {"home", K::Home},          {"end", K::End},           {"pgup", K::PgUp},
      {"pageup", K::PgUp},        {"pgdn", K::PgDn},         {"pagedown", K::PgDn},
      {"ins", K::Ins},            {"insert", K::Ins},        {"del", K::Del},
      {"delete", K::Del},         {"capslock", K::CapsLock}, {"numlock", K::NumLock},
      {"scrolllock", K::ScrollLock}, {"prtsc", K::PrtSc},    {"printscreen", K::PrtSc},
      {"pause", K::Pause},        {"keypad0", K::Kp0},       {"keypad1", K::Kp1},
      {"keypad2", K::Kp2},        {"keypad3", K::Kp3},       {"keypad4", K::Kp4},
      {"keypad5", K::Kp5},        {"keypad6", K::Kp6},       {"keypad7", K::Kp7},
      {"keypad8", K::Kp8},        {"keypad9", K::Kp9},       {"keypad+", K::KpPlus},
      {"keypad-", K::KpMinus},    {"keypad*", K::KpMultiply}, {"keypad/", K::KpDivide},
      {"keypad.", K::KpPeriod},   {"keypadenter", K::KpEnter}, {"f11", K::F11},
      {"f12", K::F12},            {"lshift", K::LShift},     {"rshift", K::RShift},
      {"shift", K::LShift},       {"lctrl", K::LCtrl},       {"rctrl", K::RCtrl},
      {"ctrl", K::LCtrl},         {"lalt", K::LAlt},         {"ralt", K::RAlt},
      {"alt", K::LAlt},
  };
  for (const Entry& e : kNames)
    if (e.name == n) return NamedKey{e.key, {}};
  // These two are chords, so they carry a modifier of their own; ParseBracket merges it with those
  // the script names.
  if (n == "break") return NamedKey{K::Pause, {K::LCtrl}};
  if (n == "sysreq") return NamedKey{K::PrtSc, {K::LAlt}};
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {  // F1-F10
    int f = 0;
    // The whole rest of the name must be a number: "f1x" stops early and is refused, as is "f0".
    // F11 and F12 were already found in the table. The sum below relies on F1 to F10 having
    // consecutive codes.
    const auto [p, ec] = std::from_chars(n.data() + 1, n.data() + n.size(), f);
    if (ec == std::errc() && p == n.data() + n.size() && f >= 1 && f <= 10)
      return NamedKey{K(uint16_t(K::F1) + f - 1), {}};
  }
  return std::nullopt;
}

// Modifiers go down in the order given and come up in reverse, around the key. Ctrl and Alt with
// Del give six events: Ctrl, Alt and Del down, then Del, Alt and Ctrl up.
void AddStroke(std::vector<ScriptEvent>& out, K key, const std::vector<K>& held) {
  for (K m : held) out.push_back({ScriptEvent::Kind::Press, m, 0});
  out.push_back({ScriptEvent::Kind::Press, key, 0});
  out.push_back({ScriptEvent::Kind::Release, key, 0});
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    out.push_back({ScriptEvent::Kind::Release, *it, 0});
}

// Keeps each modifier once, in order of first mention. Without this, "Ctrl+Break" would press and
// release the left Ctrl key twice, as the name "break" brings its own.
void Hold(std::vector<K>& held, K m) {
  if (std::find(held.begin(), held.end(), m) == held.end()) held.push_back(m);
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The inside of <...>: a wait, or modifiers and a key. Empty string on success.
std::string ParseBracket(std::string_view body, size_t position, std::vector<ScriptEvent>& out) {
  const std::string where = " at position " + std::to_string(position);
  const std::string lower = Lower(body);
  // Only "wait" followed by a space counts as a wait; "wait" alone goes on to the key names and
  // fails there.
  if (lower.rfind("wait", 0) == 0 && lower.size() > 4 && lower[4] == ' ') {
    std::string_view num = std::string_view(body).substr(5);
    while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
    double ms = 0;
    const auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), ms);
    // The number must fill the rest of the text, so "wait 5x" and "wait 5 " are errors, while a
    // fraction such as "wait 1.5" is accepted.
    if (num.empty() || ec != std::errc() || p != num.data() + num.size() || ms < 0)
      return "bad wait time " + Quote(body) + where;
    out.push_back({ScriptEvent::Kind::Wait, K::None, ms});
    return {};
  }
  for (const auto& [word, kind] : {std::pair{std::string_view("press "), ScriptEvent::Kind::Press},
                                   std::pair{std::string_view("release "), ScriptEvent::Kind::Release}}) {
    if (lower.rfind(word, 0) != 0) continue;
    const std::string name = lower.substr(word.size());
    std::optional<K> key;
    // One entry makes one event, so names that imply a modifier, "break" and "sysreq", are refused
    // here.
    if (const std::optional<NamedKey> named = KeyNamed(name); named && named->held.empty()) {
      key = named->key;
    } else if (name.size() == 1) {
      // The Shift a character would need is dropped: "press !" presses just the 1 key. A script
      // that wants Shift presses it separately.
      if (const std::optional<CharKey> ck = KeyForChar(name[0])) key = ck->key;
    }
    if (!key) return "unknown key name " + Quote(body.substr(word.size())) + where;
    out.push_back({kind, *key, 0});
    return {};
  }
  // Modifiers are the leading parts that name one; the rest (which may
  // itself be "+" or "=") is the key.
  std::vector<K> held;
  size_t start = 0;
  for (;;) {
    const size_t plus = body.find('+', start);
    // A plus sign right at the start of a part is the key itself. In "Ctrl++" the first plus ends
    // the modifier, start becomes 5, and the plus found at 5 stops the loop, leaving "+" as the
    // key.
    if (plus == std::string_view::npos || plus == start) break;
    const std::optional<K> m = ModifierNamed(Lower(body.substr(start, plus - start)));
    // A part that is no modifier stops the split, so "keypad+" stays whole and is found by name.
    // With nothing after the plus, as in "Ctrl+", the text also stays whole and fails as an
    // unknown key.
    if (!m || plus + 1 >= body.size()) break;
    Hold(held, *m);
    start = plus + 1;
  }
  const std::string_view key_text = body.substr(start);
  if (key_text.empty()) return "empty key name" + where;
  if (const std::optional<NamedKey> named = KeyNamed(Lower(key_text))) {
    for (K m : named->held) Hold(held, m);
    AddStroke(out, named->key, held);
    return {};
  }
  if (key_text.size() == 1) {
    if (std::optional<CharKey> ck = KeyForChar(key_text[0])) {
      // Letters in a combination name the key, whatever their case.
      const bool letter = std::isalpha(static_cast<unsigned char>(key_text[0]));
      // "Ctrl+C" therefore presses no Shift, while "Ctrl+!" becomes Ctrl, Shift and the 1 key.
      if (ck->shift && !letter) Hold(held, K::LShift);
      AddStroke(out, ck->key, held);
      return {};
    }
  }
  return "unknown key name " + Quote(body) + where;
}

}  // namespace

ParsedScript ParseKeyScript(std::string_view script) {
  ParsedScript result;
  for (size_t i = 0; i < script.size();) {
    const char c = script[i];
    if (c == '<') {
      // A doubled "<" stands for the character itself, typed as Shift and comma.
      if (i + 1 < script.size() && script[i + 1] == '<') {
        AddStroke(result.events, K::Comma, {K::LShift});
        i += 2;
        continue;
      }
      const size_t close = script.find('>', i + 1);
      if (close == std::string_view::npos) {
        // Positions in messages count from 1, and for a bracket they point at its "<".
        result.error = "unterminated \"<\" at position " + std::to_string(i + 1);
        result.events.clear();
        return result;
      }
      const size_t end = close;
      std::string err = ParseBracket(script.substr(i + 1, end - i - 1), i + 1, result.events);
      if (!err.empty()) {
        result.error = std::move(err);
        // Drops the keystrokes parsed before the bad bracket too, so the caller cannot type half a
        // script.
        result.events.clear();
        return result;
      }
      i = end + 1;
      continue;
    }
    const std::optional<CharKey> ck = KeyForChar(c);
    if (!ck) {
      // An unprintable character is shown by its number, so an escape byte reads as "of code 27".
      result.error = "no key types the character " +
                     (std::isprint(static_cast<unsigned char>(c))
                          ? Quote(std::string_view(&c, 1))
                          : "of code " + std::to_string(static_cast<unsigned char>(c))) +
                     " at position " + std::to_string(i + 1);
      result.events.clear();
      return result;
    }
    std::vector<K> held;
    if (ck->shift) held.push_back(K::LShift);
    AddStroke(result.events, ck->key, held);
    ++i;
  }
  // Reached only when the whole script was parsed; an empty script gets here too and succeeds with
  // no events.
  result.ok = true;
  return result;
}

}  // namespace pc
