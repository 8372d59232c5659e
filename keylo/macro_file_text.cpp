/*
 * Converts macro records to an editable listing and back, with the same keyboard translation
 * behind both directions. ListMacroText looks up each key word in a ScriptTable, which is built on
 * first use by trying keys and modifiers. BuildMacroText splits a listing into fields and passes
 * the scripts to KeysFromScript, where a Typist plays the press and release events and collects
 * the words they store. The special cases in ScriptTable mirror those in Typist::Press, so a
 * change to one usually needs the same change in the other.
 */
#include "keylo/macro_file_text.h"

#include <map>
#include <optional>

#include "pc/abi/keyboard_translate.h"
#include "pc/abi/key_script.h"
#include "pc/abi/us_layout.h"

namespace keylo {

namespace {

using pc::PhysicalKey;

constexpr KeyCode kBreakWord = 0x0000;
constexpr KeyCode kCtrlPrintScreenWord = 0x7200;
constexpr pc::KeyboardKind kKeyboard = pc::KeyboardKind::Enhanced101;

struct NamedKey {
  PhysicalKey key;
  const char* name;
};

// Every key that stores a word, under its script name; the keys that type
// a character are named by the character they type without Shift.
std::vector<NamedKey> ScriptKeys() {
  std::vector<NamedKey> keys = {
      {PhysicalKey::Esc, "Esc"},       {PhysicalKey::Backspace, "Backspace"}, {PhysicalKey::Tab, "Tab"},
      {PhysicalKey::Enter, "Enter"},   {PhysicalKey::Space, "Space"},         {PhysicalKey::F1, "F1"},
      {PhysicalKey::F2, "F2"},         {PhysicalKey::F3, "F3"},               {PhysicalKey::F4, "F4"},
      {PhysicalKey::F5, "F5"},         {PhysicalKey::F6, "F6"},               {PhysicalKey::F7, "F7"},
      {PhysicalKey::F8, "F8"},         {PhysicalKey::F9, "F9"},               {PhysicalKey::F10, "F10"},
      {PhysicalKey::F11, "F11"},       {PhysicalKey::F12, "F12"},             {PhysicalKey::Up, "Up"},
      {PhysicalKey::Down, "Down"},     {PhysicalKey::Left, "Left"},           {PhysicalKey::Right, "Right"},
      {PhysicalKey::Home, "Home"},     {PhysicalKey::End, "End"},             {PhysicalKey::PgUp, "PgUp"},
      {PhysicalKey::PgDn, "PgDn"},     {PhysicalKey::Ins, "Ins"},             {PhysicalKey::Del, "Del"},
      {PhysicalKey::Kp0, "Keypad0"},   {PhysicalKey::Kp1, "Keypad1"},         {PhysicalKey::Kp2, "Keypad2"},
      {PhysicalKey::Kp3, "Keypad3"},   {PhysicalKey::Kp4, "Keypad4"},         {PhysicalKey::Kp5, "Keypad5"},
      {PhysicalKey::Kp6, "Keypad6"},   {PhysicalKey::Kp7, "Keypad7"},         {PhysicalKey::Kp8, "Keypad8"},
      {PhysicalKey::Kp9, "Keypad9"},   {PhysicalKey::KpPlus, "Keypad+"},      {PhysicalKey::KpMinus, "Keypad-"},
      {PhysicalKey::KpMultiply, "Keypad*"}, {PhysicalKey::KpDivide, "Keypad/"}, {PhysicalKey::KpPeriod, "Keypad."},
      {PhysicalKey::KpEnter, "KeypadEnter"},
  };
  // Both tables run in parallel: entry i of kCharNames must name character i of kUnshifted. The
  // separate strings are needed because NamedKey keeps only a pointer, which has to stay valid
  // after this function returns.
  static constexpr char kUnshifted[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
  static constexpr const char* kCharNames[] = {
      "`", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "q", "w", "e", "r", "t", "y", "u", "i", "o",
      "p", "[", "]", "\\", "a", "s", "d", "f", "g", "h", "j", "k", "l", ";", "'", "z", "x", "c", "v", "b", "n", "m",
      ",", ".", "/"};
  // sizeof counts the closing zero, so i + 1 stops the loop before it.
  for (size_t i = 0; i + 1 < sizeof kUnshifted; ++i)
    if (const std::optional<pc::UsKey> k = pc::UsKeyFor(char32_t(kUnshifted[i]))) keys.push_back({k->key, kCharNames[i]});
  return keys;
}

std::optional<KeyCode> Translate(PhysicalKey key, const pc::KeyState& s) {
  return pc::TranslateKey(pc::MakeCode(key), pc::HasE0Prefix(key), s, kKeyboard);
}

// The script of every word some key stores, the plainest form first: the
// character as text, then each key with no modifier, Shift, Ctrl, Alt and
// their pairs and the three together.
class ScriptTable {
 public:
  // emplace keeps the first script entered for a word, so the order of the passes decides which
  // form is listed. The word of a capital A goes in as plain text, and the later <Shift+a> for the
  // same word is dropped.
  ScriptTable() {
    for (int c = 0x20; c < 0x7F; ++c) {
      const std::optional<pc::UsKey> k = pc::UsKeyFor(char32_t(c));
      if (!k) continue;
      pc::KeyState s;
      s.shift = k->shift;
      if (const std::optional<KeyCode> w = Translate(k->key, s)) {
        // Only a word made of the key's own make code and this very character counts as text;
        // anything else is left to the named forms.
        if (*w != (uint16_t(pc::MakeCode(k->key)) << 8 | c)) continue;
        // A "<" opens a tag in a script, so the character itself is written doubled.
        by_word_.emplace(*w, c == '<' ? std::string("<<") : std::string(1, char(c)));
      }
    }
    static constexpr struct {
      bool shift, ctrl, alt;
    } kMods[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
                 {true, true, false},   {true, false, true},  {false, true, true},  {true, true, true}};
    // The modifiers are the outer loop, so an earlier modifier set wins for a word whichever key
    // gives it.
    for (const auto& m : kMods) {
      for (const NamedKey& k : ScriptKeys()) {
        pc::KeyState s;
        s.shift = m.shift;
        s.ctrl = m.ctrl;
        s.alt = m.alt;
        if (m.ctrl && m.alt && k.key == PhysicalKey::Del) continue;  // the reset combination
        // With Alt held these digits build a character code in Typist::Press and store no word of
        // their own. The E0 test lets through the keys that share a make code with a keypad digit.
        if (m.alt && pc::KeypadDigit(pc::MakeCode(k.key)) >= 0 && !pc::HasE0Prefix(k.key)) continue;
        const std::optional<KeyCode> w = Translate(k.key, s);
        if (!w) continue;
        std::string prefix;
        if (m.ctrl) prefix += "Ctrl+";
        if (m.alt) prefix += "Alt+";
        if (m.shift) prefix += "Shift+";
        by_word_.emplace(*w, "<" + prefix + k.name + ">");
      }
    }
    // Entered last, so these two names apply only if no key above already gave the word.
    by_word_.emplace(kBreakWord, "<Break>");
    by_word_.emplace(kCtrlPrintScreenWord, "<Ctrl+PrtSc>");
  }

  // The result is empty when neither the table nor an Alt code can give the word; callers must
  // test for that.
  std::string For(KeyCode key) const {
    if (const auto it = by_word_.find(key); it != by_word_.end()) return it->second;
    // Word 200 without a table entry becomes Alt with Keypad2, Keypad0, Keypad0, which Typist adds
    // up as 2, 20, 200. Zero is left out because Release stores nothing for it.
    if (key > 0 && key <= 0xFF) {  // a character typed as its code with Alt held
      std::string s = "<press Alt>";
      for (char d : std::to_string(key)) s += std::string("<Keypad") + d + ">";
      return s + "<release Alt>";
    }
    return {};
  }

 private:
  std::map<KeyCode, std::string> by_word_;
};

bool IsAlt(PhysicalKey k) { return k == PhysicalKey::LAlt || k == PhysicalKey::RAlt; }
bool IsCtrl(PhysicalKey k) { return k == PhysicalKey::LCtrl || k == PhysicalKey::RCtrl; }
bool IsShift(PhysicalKey k) { return k == PhysicalKey::LShift || k == PhysicalKey::RShift; }

// The keyboard BIOS's view of a script: modifiers held, locks, the value of
// keypad digits typed with Alt held, and the words it stores.
class Typist {
 public:
  // Words are appended straight to the caller's vector, which must outlive the Typist.
  explicit Typist(std::vector<KeyCode>& out) : out_(out) {}

  void Press(PhysicalKey k) {
    if (IsShift(k) || IsCtrl(k) || IsAlt(k)) {
      // A count for each key, not one flag: with both Shifts down, releasing one leaves Shift in
      // force.
      ++down_[k];
      return;
    }
    if (k == PhysicalKey::CapsLock) { s_.caps_lock = !s_.caps_lock; return; }
    if (k == PhysicalKey::NumLock) { s_.num_lock = !s_.num_lock; return; }
    // Modifier presses and releases change only down_, so the flags in s_ must be brought up to
    // date before they are used below.
    Refresh();
    if (k == PhysicalKey::Pause || k == PhysicalKey::ScrollLock) {
      if (s_.ctrl) out_.push_back(kBreakWord);
      return;
    }
    if (k == PhysicalKey::PrtSc) {
      if (s_.ctrl) out_.push_back(kCtrlPrintScreenWord);
      return;
    }
    if (s_.alt) {
      const int digit = pc::KeypadDigit(pc::MakeCode(k));
      if (digit >= 0 && !pc::HasE0Prefix(k)) {
        // The value is kept in 8 bits: 3, 0, 0 runs 3, 30, 300 and ends as 300 - 256 = 44.
        alt_value_ = uint8_t(alt_value_ * 10 + digit);
        return;
      }
      // Another key typed while Alt is held discards the digits before it, so they are not stored
      // when Alt goes up.
      alt_value_ = 0;
    }
    if (k == PhysicalKey::Del && s_.ctrl && s_.alt) return;
    if (const std::optional<KeyCode> w = Translate(k, s_)) out_.push_back(*w);
  }

  void Release(PhysicalKey k) {
    if (!(IsShift(k) || IsCtrl(k) || IsAlt(k))) return;
    // A release without a matching press is ignored and cannot take the count below zero.
    if (down_[k] > 0) --down_[k];
    if (IsAlt(k)) {
      // The word has a zero high byte, the form that ScriptTable::For writes as an Alt code.
      // Releasing either Alt ends the number, even if the other is still down.
      if (alt_value_ != 0) out_.push_back(alt_value_);
      alt_value_ = 0;
    }
  }

 private:
  void Refresh() {
    // Indexing the map adds a key not yet pressed with a count of 0.
    s_.shift = down_[PhysicalKey::LShift] + down_[PhysicalKey::RShift] > 0;
    s_.ctrl = down_[PhysicalKey::LCtrl] + down_[PhysicalKey::RCtrl] > 0;
    s_.alt = down_[PhysicalKey::LAlt] + down_[PhysicalKey::RAlt] > 0;
  }

  std::vector<KeyCode>& out_;
  std::map<PhysicalKey, int> down_;
  pc::KeyState s_;
  uint8_t alt_value_ = 0;
};

// Only the end is trimmed, since blanks at the start of a value may be keystrokes.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A listed keys line ends after each Enter and never starts or ends with a
// blank, so an editor that trims lines changes nothing.
std::string KeysLines(const std::vector<KeyCode>& keys, const ScriptTable& table, std::string& error) {
  std::string text, line;
  auto flush = [&] {
    if (!line.empty() && line.back() == ' ') line.replace(line.size() - 1, 1, "<Space>");
    text += "keys: " + line + "\n";
    line.clear();
  };
  for (KeyCode k : keys) {
    std::string s = table.For(k);
    if (s.empty()) {
      // The error text is what tells failure from success: an empty result also comes from an
      // empty key list.
      error = "no key types the word " + std::to_string(k);
      return {};
    }
    // BuildMacroText drops one blank after the colon, so a leading space keystroke is spelled out
    // to keep it apart from the layout.
    if (line.empty() && s == " ") s = "<Space>";
    line += s;
    // 1C0Dh is the Enter key. The length is tested after a whole script has been added, so a line
    // may run past 72 characters but a tag is never split.
    if (k == 0x1C0D || line.size() >= 72) flush();
  }
  if (!line.empty()) flush();
  return text;
}

// The table is built once and only read afterwards.
const ScriptTable& Scripts() {
  static const ScriptTable table;
  return table;
}

}  // namespace

std::string KeyScriptFor(KeyCode key) { return Scripts().For(key); }

bool KeysFromScript(std::string_view script, std::vector<KeyCode>& keys, std::string& error) {
  // The script is parsed in full before keys is cleared, so a refused script leaves the caller's
  // keys unchanged.
  const pc::ParsedScript p = pc::ParseKeyScript(script);
  if (!p.ok) {
    error = p.error;
    return false;
  }
  keys.clear();
  // Each call gets a new Typist, so no held modifier or lock carries over from one script to the
  // next.
  Typist t(keys);
  for (const pc::ScriptEvent& e : p.events) {
    if (e.kind == pc::ScriptEvent::Kind::Press) t.Press(e.key);
    if (e.kind == pc::ScriptEvent::Kind::Release) t.Release(e.key);
  }
  return true;
}

// On refusal ok stays false and text still holds the macros listed before the bad one.
MacroTextResult ListMacroText(const std::vector<MacroFileRecord>& records) {
  MacroTextResult r;
  const ScriptTable& table = Scripts();
  r.text = "; macro file: each trigger: line starts a macro, its keys: lines join into one key script\n";
  for (size_t i = 0; i < records.size(); ++i) {
    const MacroFileRecord& m = records[i];
    const std::string where = "macro " + std::to_string(i + 1) + ": ";
    std::string trigger = table.For(m.trigger);
    // BuildMacroText trims the trigger value, so a bare space would be lost.
    if (trigger == " ") trigger = "<Space>";
    if (trigger.empty()) {
      r.error = where + "no key types its trigger " + std::to_string(m.trigger);
      return r;
    }
    // The rest of such a name would be read back as a line of its own.
    if (m.name.find_first_of("\r\n") != std::string::npos) {
      r.error = where + "its name holds a line break";
      return r;
    }
    std::string error;
    const std::string keys = KeysLines(m.keys, table, error);
    if (!error.empty()) {
      r.error = where + error;
      return r;
    }
    r.text += "\ntrigger: " + trigger + "\n";
    if (!m.name.empty()) r.text += "name: " + m.name + "\n";
    r.text += keys;
  }
  r.ok = true;
  return r;
}

// Works in two passes: the first sorts the lines into pending macros, the second translates the
// joined scripts. An error in the first pass leaves records untouched; one in the second leaves
// the macros before the bad one in it.
bool BuildMacroText(std::string_view text, std::vector<MacroFileRecord>& records, std::string& error) {
  struct Pending {
    size_t line = 0;
    KeyCode trigger = 0;
    bool named = false;
    std::string name, script;
  };
  std::vector<Pending> macros;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the rest of the text is the last line, and the loop then ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string at = "line " + std::to_string(number) + ": ";
    // A comment needs its semicolon in the first column; behind a blank the line is taken as a
    // field.
    if (Trimmed(line).empty() || line.front() == ';') continue;
    // The first colon ends the field name, so later ones belong to the value: "keys: a:b" types
    // a:b.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      error = at + "expected trigger:, name: or keys:";
      return false;
    }
    const std::string_view field = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    // Just the one blank that ListMacroText writes is dropped; further blanks are part of the name
    // or the script.
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "trigger") {
      std::vector<KeyCode> keys;
      std::string why;
      if (!KeysFromScript(Trimmed(value), keys, why)) {
        error = at + why;
        return false;
      }
      // Stored words are counted, not characters: <F1> is one keystroke, "ab" is two, and a lone
      // Shift press is none.
      if (keys.size() != 1) {
        error = at + "a trigger is one keystroke";
        return false;
      }
      macros.push_back({number, keys[0], false, {}, {}});
    } else if (field == "name" || field == "keys") {
      if (macros.empty()) {
        error = at + "no trigger: above it";
        return false;
      }
      Pending& m = macros.back();
      if (field == "keys") {
        // Joined with nothing between and translated only later, so a key pressed on one line can
        // be released on the next.
        m.script += value;
      } else if (m.named) {
        error = at + "a second name";
        return false;
      } else {
        // A flag of its own, because an empty "name:" also counts and rules out a second one.
        m.named = true;
        m.name = std::string(value);
      }
    } else {
      error = at + "expected trigger:, name: or keys:";
      return false;
    }
  }
  records.clear();
  for (const Pending& m : macros) {
    // Errors found in this pass give the line of the trigger, since the joined script no longer
    // knows its lines.
    const std::string at = "macro at line " + std::to_string(m.line) + ": ";
    MacroFileRecord r;
    r.trigger = m.trigger;
    r.name = m.name;
    std::string why;
    if (!KeysFromScript(m.script, r.keys, why)) {
      error = at + why;
      return false;
    }
    // The limit applies to the words typed by all keys lines together, not to the length of the
    // script.
    if (r.keys.empty() || r.keys.size() > kMacroFileMaxKeys) {
      error = at + "a macro has 1 to " + std::to_string(kMacroFileMaxKeys) + " keys";
      return false;
    }
    if (r.name.size() > kMacroFileMaxName) {
      error = at + "a name has at most " + std::to_string(kMacroFileMaxName) + " characters";
      return false;
    }
    records.push_back(std::move(r));
  }
  return true;
}

}  // namespace keylo
