/*
 * Converts between key codes and the text shown for them. A key code holds the character in its
 * low byte and the scan code in its high byte; the character decides whether a key appears as
 * itself, as a control form or under its scan code's name. KeyTextWidths answers only how long
 * that text is, from tables that Build must fill before Of is called. The macro editor places keys
 * by those widths but draws the text itself, so the two must agree for every key.
 */
#include "macro/key_text.h"

#include <cstddef>

namespace macro {

namespace {

// The names by scan code, 00h..A5h.
constexpr std::string_view kNameList[] = {
    "^Break", "AltEsc",  "?",       "^@",      "?",      "?",       "?",       "?",        // 00h
    "?",      "?",       "?",       "?",       "?",      "?",       "AltBksp", "ShTab",    // 08h
    "AltQ",   "AltW",    "AltE",    "AltR",    "AltT",   "AltY",    "AltU",    "AltI",     // 10h
    "AltO",   "AltP",    "Alt[",    "Alt]",    "AltEnter", "Ctrl",  "AltA",    "AltS",     // 18h
    "AltD",   "AltF",    "AltG",    "AltH",    "AltJ",   "AltK",    "AltL",    "Alt;",     // 20h
    "Alt'",   "Alt`",    "LShift",  "Alt\\",   "AltZ",   "AltX",    "AltC",    "AltV",     // 28h
    "AltB",   "AltN",    "AltM",    "Alt,",    "Alt.",   "Alt/",    "RShift",  "PrtSc",    // 30h
    "Alt",    "Space",   "CapLock", "F1",      "F2",     "F3",      "F4",      "F5",       // 38h
    "F6",     "F7",      "F8",      "F9",      "F10",    "NumLock", "ScrLock", "Home",     // 40h
    "Up",     "PgUp",    "Minus",   "Left",    "Center", "Right",   "Plus",    "End",      // 48h
    "Down",   "PgDn",    "Ins",     "Del",     "ShF1",   "ShF2",    "ShF3",    "ShF4",     // 50h
    "ShF5",   "ShF6",    "ShF7",    "ShF8",    "ShF9",   "ShF10",   "^F1",     "^F2",      // 58h
    "^F3",    "^F4",     "^F5",     "^F6",     "^F7",    "^F8",     "^F9",     "^F10",     // 60h
    "AltF1",  "AltF2",   "AltF3",   "AltF4",   "AltF5",  "AltF6",   "AltF7",   "AltF8",    // 68h
    "AltF9",  "AltF10",  "^PrtSc",  "^Left",   "^Right", "^End",    "^PgDn",   "^Home",    // 70h
    "Alt1",   "Alt2",    "Alt3",    "Alt4",    "Alt5",   "Alt6",    "Alt7",    "Alt8",     // 78h
    "Alt9",   "Alt0",    "Alt-",    "Alt=",    "^PgUp",  "F11",     "F12",     "ShF11",    // 80h
    "ShF12",  "^F11",    "^F12",    "AltF11",  "AltF12", "^Up",     "^Minus",  "^Center",  // 88h
    "^Plus",  "^Down",   "^Ins",    "^Del",    "^Tab",   "?",       "?",       "AltHome",  // 90h
    "AltUp",  "AltPgUp", "?",       "AltLeft", "AltCenter", "AltRight", "?",   "AltEnd",   // 98h
    "AltDown", "AltPgDn", "AltIns", "AltDel",  "?",      "AltTab",                         // A0h
};
// The position in the list is the scan code, so a dropped or added entry would shift every later
// name. This catches a wrong count, but not two entries swapped.
static_assert(std::size(kNameList) == kLastNamedScan + 1);

constexpr size_t PackedBytes() {
  size_t n = 0;
  for (std::string_view s : kNameList) n += 1 + s.size();
  return n;
}

// The names as one sequence of length-prefixed strings in scan-code order.
constexpr std::array<uint8_t, PackedBytes()> kPackedNames = [] {
  std::array<uint8_t, PackedBytes()> a{};
  size_t i = 0;
  for (std::string_view s : kNameList) {
    a[i++] = uint8_t(s.size());
    for (char c : s) a[i++] = uint8_t(c);
  }
  return a;
}();

constexpr uint8_t kUnnamedScan = 0x02;  // its string is "?"

// Scan codes by character 00h..3Fh on a US keyboard; 00h..1Fh also serve
// 40h..5Fh and 60h..7Dh, which share their keys with the control characters.
constexpr std::array<uint8_t, 64> kScanOfChar = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // 00h
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 08h
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // 10h
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 18h
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // 20h  space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 28h  ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 30h  0..7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 38h  8 9 : ; < = > ?
};

// The whole words with forms of their own, tested before the character.
struct WholeWord {
  KeyCode key;
  std::string_view text;
};
// These match on the full key code, so the same control character with a different scan code falls
// through to the "<^x>" form.
constexpr WholeWord kWholeWords[] = {
    {kEscKey, "<Esc>"},     {kBackspaceKey, "<BkSp>"}, {kTabKey, "<Tab>"},
    {kCtrlEnterKey, "<^Enter>"}, {kEnterKey, "<Enter>"},
};

bool IsExtended(uint8_t c) { return c == 0x00 || c == 0xE0; }
bool IsControl(uint8_t c) { return c >= 0x01 && c <= 0x1F; }

}  // namespace

// Walks the packed names from the start, hopping over one length byte and its characters per scan
// code. For scan 01h it skips 1 + 6 bytes for "^Break" and returns the 6 characters at offset 8,
// "AltEsc". The view points into static data and has no terminating zero.
std::string_view KeyName(uint8_t scan) {
  // Without this clamp the walk would run past the end of the packed array.
  const uint8_t n = scan > kLastNamedScan ? kUnnamedScan : scan;
  size_t at = 0;
  for (uint8_t skipped = 0; skipped < n; ++skipped) at += size_t{1} + kPackedNames[at];
  return std::string_view(reinterpret_cast<const char*>(&kPackedNames[at + 1]), kPackedNames[at]);
}

KeyText KeyToText(KeyCode key) {
  const uint8_t c = uint8_t(key), scan = uint8_t(key >> 8);
  // Tested first because the character byte says nothing here: 3B00h becomes "<F1>" from its scan
  // code.
  if (IsExtended(c)) return {"<" + std::string(KeyName(scan)) + ">", true};
  if (IsControl(c)) {
    for (const WholeWord& w : kWholeWords)
      if (w.key == key) return {std::string(w.text), true};
    // Adding 40h turns the control character into its letter, so 01h gives "<^A>".
    return {std::string("<^") + char(c + 0x40) + ">", true};
  }
  if (c == 0x7F) return {"<^BkSp>", true};
  if (c == 0xFF) return {"<#255>", true};
  return {std::string(1, char(c)), false};
}

KeyCode CharToKey(uint8_t ch) {
  auto with_scan = [ch](uint8_t scan) { return KeyCode((scan << 8) | ch); };
  // Enter and Esc are picked out before the table, which would give them the scan codes of the M
  // and [ keys.
  if (ch == 0x0D) return kEnterKey;
  if (ch == 0x1B) return kEscKey;
  if (ch <= 0x3F) return with_scan(kScanOfChar[ch]);
  if (ch <= 0x5F) return with_scan(kScanOfChar[ch - 0x40]);
  // Must come before the next range, where 60h would wrongly take entry 0, the scan code of the 2
  // key.
  if (ch == 0x60 || ch == 0x7E) return with_scan(0x29);
  // Folds onto the control characters' entries: 'a' (61h) uses entry 01h and becomes 1E61h.
  if (ch <= 0x7D) return with_scan(kScanOfChar[ch - 0x60]);
  if (ch == 0x7F) return 0x0E7F;
  return with_scan(0x00);
}

void KeyTextWidths::Build() {
  for (int c = 0; c < 256; ++c) {
    uint8_t w = 1;
    if (IsControl(uint8_t(c))) w = 4;
    if (c == 0x7F) w = 7;
    if (c == 0xFF) w = 6;
    by_char_[size_t(c)] = w;
    // The 2 is for the angle brackets; scan codes without a name get 3, for "<?>".
    by_scan_[size_t(c)] = uint8_t(KeyName(uint8_t(c)).size() + 2);
  }
}

// Repeats the order of tests in KeyToText; a new text form there needs its width here or in Build.
uint8_t KeyTextWidths::Of(KeyCode key) const {
  const uint8_t c = uint8_t(key);
  if (IsExtended(c)) return by_scan_[key >> 8];
  for (const WholeWord& w : kWholeWords)
    if (w.key == key) return uint8_t(w.text.size());
  return by_char_[c];
}

}  // namespace macro
