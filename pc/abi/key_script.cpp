/*
 * Turns key-script text into press, release and wait events. ParseToken does the parsing for all
 * callers: it reads one token at a byte index, sends the inside of a bracket to ParseBracket and
 * looks up a plain character with KeyForChar, then moves the index on. ParseKeyScript gathers the
 * events of a whole script, CheckKeyScript throws them away, and ScriptReader::Next parses a
 * further token when its queue runs dry. Errors travel as strings, where empty means success, and
 * the first one ends the parse.
 */
#include "pc/abi/key_script.h"

#include "pc/abi/us_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace pc {

namespace {

using K = PhysicalKey;

// The key (and Shift) that types a character on a US keyboard.
std::optional<UsKey> KeyForChar(char c) { return UsKeyFor(char32_t(static_cast<unsigned char>(c))); }

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Expects a name already in lower case. A name without a side means the left key.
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
  // Pressed before the key and released after it; empty for a name that stands for one key.
  std::vector<K> held;
};

// Expects a lower-case name and matches it whole.
std::optional<NamedKey> KeyNamed(const std::string& n) {
  struct Entry {
    std::string_view name;
    K key;
  };
  // F11 and F12 are listed here because their codes (57h, 58h) do not follow F10 (44h), so the
  // F1-F10 arithmetic below cannot reach them.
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
  if (n == "break") return NamedKey{K::Pause, {K::LCtrl}};
  if (n == "sysreq") return NamedKey{K::PrtSc, {K::LAlt}};
  // The number must run to the end of the name, so "f1x" fails. For "f10" the key is 3Bh + 10 - 1
  // = 44h, which is F10.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {  // F1-F10
    int f = 0;
    const auto [p, ec] = std::from_chars(n.data() + 1, n.data() + n.size(), f);
    if (ec == std::errc() && p == n.data() + n.size() && f >= 1 && f <= 10)
      return NamedKey{K(uint16_t(K::F1) + f - 1), {}};
  }
  return std::nullopt;
}

// Modifiers come up in the reverse of the order they went down: <Ctrl+Alt+Del> presses Ctrl, Alt,
// Del and releases Del, Alt, Ctrl.
void AddStroke(std::vector<ScriptEvent>& out, K key, const std::vector<K>& held) {
  for (K m : held) out.push_back({ScriptEvent::Kind::Press, m, 0});
  out.push_back({ScriptEvent::Kind::Press, key, 0});
  out.push_back({ScriptEvent::Kind::Release, key, 0});
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    out.push_back({ScriptEvent::Kind::Release, *it, 0});
}

// Adds a modifier once. In <Ctrl+Break> both the prefix and the name ask for left Ctrl, and a
// second entry would press and release it twice.
void Hold(std::vector<K>& held, K m) {
  if (std::find(held.begin(), held.end(), m) == held.end()) held.push_back(m);
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The inside of <...>: a wait, or modifiers and a key. Empty string on success.
std::string ParseBracket(std::string_view body, size_t position, std::vector<ScriptEvent>& out) {
  const std::string where = " at position " + std::to_string(position);
  const std::string lower = Lower(body);
  // Without the space after "wait" the text is taken as a key name and refused further down.
  if (lower.rfind("wait", 0) == 0 && lower.size() > 4 && lower[4] == ' ') {
    std::string_view num = std::string_view(body).substr(5);
    while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
    uint32_t ms = 0;
    // This refuses an empty number, signs and trailing blanks. The ec test below is needed as
    // well: on overflow from_chars leaves ms at 0, which would pass the limit.
    const bool digits = !num.empty() && num.find_first_not_of("0123456789") == std::string_view::npos;
    const auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), ms);
    if (!digits || ec != std::errc() || p != num.data() + num.size() || ms > kMaxWaitMs)
      return "bad wait time " + Quote(body) + where + " (whole milliseconds up to " +
             std::to_string(kMaxWaitMs) + ")";
    out.push_back({ScriptEvent::Kind::Wait, K::None, double(ms)});
    return {};
  }
  for (const auto& [word, kind] : {std::pair{std::string_view("press "), ScriptEvent::Kind::Press},
                                   std::pair{std::string_view("release "), ScriptEvent::Kind::Release}}) {
    if (lower.rfind(word, 0) != 0) continue;
    const std::string name = lower.substr(word.size());
    std::optional<K> key;
    // Break and SysReq imply a modifier, but this form yields a single event for a single key, so
    // they are refused as unknown names.
    if (const std::optional<NamedKey> named = KeyNamed(name); named && named->held.empty()) {
      key = named->key;
    } else if (name.size() == 1) {
      // The Shift a character needs is dropped here: <press !> puts down the 1 key alone.
      if (const std::optional<UsKey> ck = KeyForChar(name[0])) key = ck->key;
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
    // A '+' right at the start of a part is the key itself: in <Ctrl++> the first '+' ends "Ctrl"
    // and the second is left as the key.
    if (plus == std::string_view::npos || plus == start) break;
    const std::optional<K> m = ModifierNamed(Lower(body.substr(start, plus - start)));
    // A part that names no modifier ends the scan with start unmoved, so "Keypad+" stays whole. A
    // trailing '+' ends it too, so <Ctrl+> fails as the unknown key "Ctrl+".
    if (!m || plus + 1 >= body.size()) break;
    Hold(held, *m);
    start = plus + 1;
  }
  const std::string_view key_text = body.substr(start);
  // Reached just for <>, since start never moves to the end of the body.
  if (key_text.empty()) return "empty key name" + where;
  if (const std::optional<NamedKey> named = KeyNamed(Lower(key_text))) {
    for (K m : named->held) Hold(held, m);
    AddStroke(out, named->key, held);
    return {};
  }
  if (key_text.size() == 1) {
    if (std::optional<UsKey> ck = KeyForChar(key_text[0])) {
      // Letters in a combination name the key, whatever their case.
      const bool letter = std::isalpha(static_cast<unsigned char>(key_text[0]));
      // <Ctrl+C> and <Ctrl+c> are the same stroke without Shift, while <Ctrl+!> adds left Shift to
      // reach the '!'.
      if (ck->shift && !letter) Hold(held, K::LShift);
      AddStroke(out, ck->key, held);
      return {};
    }
  }
  return "unknown key name " + Quote(body) + where;
}

// One character or one <...> of the script at `i`: its key changes go to
// `out` and `i` moves past it. Empty string on success, else the error.
std::string ParseToken(std::string_view script, size_t& i, std::vector<ScriptEvent>& out) {
  // The caller guarantees i < script.size(). After an error i may or may not have moved, so
  // parsing must not go on from it.
  const char c = script[i];
  if (c == '<') {
    // Tested before the search for '>', or "<<" would be read as an opening bracket.
    if (i + 1 < script.size() && script[i + 1] == '<') {
      AddStroke(out, K::Comma, {K::LShift});
      i += 2;
      return {};
    }
    // The first '>' closes the bracket, so '>' cannot be the key inside one.
    const size_t close = script.find('>', i + 1);
    if (close == std::string_view::npos) return "unterminated \"<\" at position " + std::to_string(i + 1);
    std::string err = ParseBracket(script.substr(i + 1, close - i - 1), i + 1, out);
    i = close + 1;
    return err;
  }
  const std::optional<UsKey> ck = KeyForChar(c);
  if (!ck) {
    // A character that does not print is reported by its byte value, which keeps the message
    // readable.
    return "no key types the character " +
           (std::isprint(static_cast<unsigned char>(c))
                ? Quote(std::string_view(&c, 1))
                : "of code " + std::to_string(static_cast<unsigned char>(c))) +
           " at position " + std::to_string(i + 1);
  }
  std::vector<K> held;
  if (ck->shift) held.push_back(K::LShift);
  AddStroke(out, ck->key, held);
  ++i;
  return {};
}

}  // namespace

ScriptReader::ScriptReader(std::string script) : script_(std::move(script)) {}

// The script stays empty, so Next hands out the given events and then reports the end.
ScriptReader ScriptReader::Of(std::vector<ScriptEvent> events) {
  ScriptReader r({});
  r.ready_.assign(events.begin(), events.end());
  return r;
}

// An error is kept, so later calls return false too. Events of the tokens before it have been
// handed out by then; a caller that must refuse a bad script as a whole has to run CheckKeyScript
// first.
bool ScriptReader::Next(ScriptEvent& e) {
  if (ready_.empty()) {
    if (!error_.empty() || pos_ >= script_.size()) return false;
    std::vector<ScriptEvent> token;
    error_ = ParseToken(script_, pos_, token);
    if (!error_.empty()) return false;
    ready_.assign(token.begin(), token.end());
    if (ready_.empty()) return false;  // only possible for an empty token, which the notation has not
  }
  e = ready_.front();
  ready_.pop_front();
  return true;
}

std::string CheckKeyScript(std::string_view script) {
  std::vector<ScriptEvent> token;
  // The loop has no step of its own: a successful ParseToken moves i by at least one byte, which
  // ends the loop.
  for (size_t i = 0; i < script.size();) {
    token.clear();
    if (std::string err = ParseToken(script, i, token); !err.empty()) return err;
  }
  return {};
}

ParsedScript ParseKeyScript(std::string_view script) {
  ParsedScript result;
  for (size_t i = 0; i < script.size();) {
    std::string err = ParseToken(script, i, result.events);
    if (!err.empty()) {
      result.error = std::move(err);
      // Drops the strokes parsed before the error, so a refused script leaves no partial events.
      // An empty script is ok with no events.
      result.events.clear();
      return result;
    }
  }
  result.ok = true;
  return result;
}

}  // namespace pc
