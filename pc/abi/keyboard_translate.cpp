/*
 * Finds the BIOS key word for a make code, its E0h flag and the state of the shift and lock keys.
 * TranslateKey chooses the path by keyboard. Enhanced computes letters, reads other plain keys
 * from kTable and prefixed ones from E0Row, and lets Pick choose the column. Basic adjusts the
 * state, runs Enhanced as if there were no prefix, and drops the words an 84-key BIOS does not
 * store. The tables are constant and nothing is remembered between calls.
 */
#include "pc/abi/keyboard_translate.h"

#include <array>

namespace pc {

namespace {

// Marks a column in which the key stores nothing; Some turns it into an empty optional.
constexpr KeyCode kNone = kNoKey;

struct Row {
  KeyCode normal, shift, ctrl, alt;
};

// Main block and keypad, indexed by make code 00h-58h. Letters are filled in
// by LetterRow; the modifier and lock keys have no row.
constexpr std::array<Row, 0x59> MakeTable() {
  std::array<Row, 0x59> t{};
  // Codes not listed below therefore give no word. The letter rows stay at kNone as well, but
  // Enhanced handles letters before it reads the table.
  for (Row& r : t) r = {kNone, kNone, kNone, kNone};
  t[0x01] = {0x011B, 0x011B, 0x011B, 0x0100};
  t[0x02] = {0x0231, 0x0221, kNone, 0x7800};
  t[0x03] = {0x0332, 0x0340, 0x0300, 0x7900};
  t[0x04] = {0x0433, 0x0423, kNone, 0x7A00};
  t[0x05] = {0x0534, 0x0524, kNone, 0x7B00};
  t[0x06] = {0x0635, 0x0625, kNone, 0x7C00};
  t[0x07] = {0x0736, 0x075E, 0x071E, 0x7D00};
  t[0x08] = {0x0837, 0x0826, kNone, 0x7E00};
  t[0x09] = {0x0938, 0x092A, kNone, 0x7F00};
  t[0x0A] = {0x0A39, 0x0A28, kNone, 0x8000};
  t[0x0B] = {0x0B30, 0x0B29, kNone, 0x8100};
  t[0x0C] = {0x0C2D, 0x0C5F, 0x0C1F, 0x8200};
  t[0x0D] = {0x0D3D, 0x0D2B, kNone, 0x8300};
  t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0x0E00};
  t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};
  t[0x1A] = {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00};
  t[0x1B] = {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00};
  t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};
  t[0x27] = {0x273B, 0x273A, kNone, 0x2700};
  t[0x28] = {0x2827, 0x2822, kNone, 0x2800};
  t[0x29] = {0x2960, 0x297E, kNone, 0x2900};
  t[0x2B] = {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00};
  t[0x33] = {0x332C, 0x333C, kNone, 0x3300};
  t[0x34] = {0x342E, 0x343E, kNone, 0x3400};
  t[0x35] = {0x352F, 0x353F, kNone, 0x3500};
  t[0x37] = {0x372A, 0x372A, 0x9600, 0x3700};
  t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};
  // For F3 (i = 2) the four words are 3D00h, 5600h, 6000h and 6A00h.
  for (int i = 0; i < 10; ++i) {  // F1-F10
    const uint16_t n = uint16_t(i);
    t[size_t(0x3B + i)] = {KeyCode((0x3B + n) << 8), KeyCode((0x54 + n) << 8),
                           KeyCode((0x5E + n) << 8), KeyCode((0x68 + n) << 8)};
  }
  // Keypad: "normal" is the cursor word (Num Lock off), "shift" the digit word.
  t[0x47] = {0x4700, 0x4737, 0x7700, kNone};
  t[0x48] = {0x4800, 0x4838, 0x8D00, kNone};
  t[0x49] = {0x4900, 0x4939, 0x8400, kNone};
  // Keypad - and + repeat one word in both columns, so Num Lock and Shift do not change them.
  t[0x4A] = {0x4A2D, 0x4A2D, 0x8E00, 0x4A00};
  t[0x4B] = {0x4B00, 0x4B34, 0x7300, kNone};
  t[0x4C] = {0x4C00, 0x4C35, 0x8F00, kNone};
  t[0x4D] = {0x4D00, 0x4D36, 0x7400, kNone};
  t[0x4E] = {0x4E2B, 0x4E2B, 0x9000, 0x4E00};
  t[0x4F] = {0x4F00, 0x4F31, 0x7500, kNone};
  t[0x50] = {0x5000, 0x5032, 0x9100, kNone};
  t[0x51] = {0x5100, 0x5133, 0x7600, kNone};
  t[0x52] = {0x5200, 0x5230, 0x9200, kNone};
  t[0x53] = {0x5300, 0x532E, 0x9300, kNone};
  t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};
  t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};
  return t;
}
constexpr std::array<Row, 0x59> kTable = MakeTable();

// Letters: scan code and the lower-case character of each letter key.
constexpr bool IsLetterKey(uint8_t make) {
  return (make >= 0x10 && make <= 0x19) || (make >= 0x1E && make <= 0x26) ||
         (make >= 0x2C && make <= 0x32);
}
// Indexed by make code less 10h; the dots fill the gaps 1Ah-1Dh and 27h-2Bh. Make code 1Eh gives
// index 14, 'a'. Valid just for codes that pass IsLetterKey.
constexpr char kLetters[] = "qwertyuiop....asdfghjkl.....zxcvbnm";
char LetterOf(uint8_t make) { return kLetters[make - 0x10]; }

constexpr bool IsKeypadKey(uint8_t make) { return make >= 0x47 && make <= 0x53; }

// The separate cursor block and the E0h keys of the keypad (101-key BIOS).
std::optional<Row> E0Row(uint8_t make) {
  switch (make) {
    case 0x1C: return Row{0xE00D, 0xE00D, 0xE00A, 0xA600};
    case 0x35: return Row{0xE02F, 0xE02F, 0x9500, 0xA400};
    case 0x47: return Row{0x47E0, 0x47E0, 0x77E0, 0x9700};
    case 0x48: return Row{0x48E0, 0x48E0, 0x8DE0, 0x9800};
    case 0x49: return Row{0x49E0, 0x49E0, 0x84E0, 0x9900};
    case 0x4B: return Row{0x4BE0, 0x4BE0, 0x73E0, 0x9B00};
    case 0x4D: return Row{0x4DE0, 0x4DE0, 0x74E0, 0x9D00};
    case 0x4F: return Row{0x4FE0, 0x4FE0, 0x75E0, 0x9F00};
    case 0x50: return Row{0x50E0, 0x50E0, 0x91E0, 0xA000};
    case 0x51: return Row{0x51E0, 0x51E0, 0x76E0, 0xA100};
    case 0x52: return Row{0x52E0, 0x52E0, 0x92E0, 0xA200};
    case 0x53: return Row{0x53E0, 0x53E0, 0x93E0, 0xA300};
    // Prefixed keys without a row, such as right Ctrl, give no word.
    default: return std::nullopt;
  }
}

std::optional<KeyCode> Some(KeyCode k) {
  if (k == kNone) return std::nullopt;
  return k;
}

// Alt wins over Ctrl, and Ctrl over Shift. An empty column is final: Ctrl+1 stores nothing and
// does not fall back to the plain word.
std::optional<KeyCode> Pick(const Row& row, const KeyState& s, bool shifted) {
  if (s.alt) return Some(row.alt);
  if (s.ctrl) return Some(row.ctrl);
  return Some(shifted ? row.shift : row.normal);
}

std::optional<KeyCode> Enhanced(uint8_t make, bool e0, const KeyState& s) {
  if (e0) {
    const std::optional<Row> row = E0Row(make);
    if (!row) return std::nullopt;
    // Num Lock plays no part for prefixed keys.
    return Pick(*row, s, s.shift);
  }
  if (make >= kTable.size()) return std::nullopt;
  if (IsLetterKey(make)) {
    const uint16_t scan = uint16_t(make << 8);
    const char lower = LetterOf(make);
    if (s.alt) return KeyCode(scan);
    // Ctrl+C (make 2Eh) gives 2E03h: 'c' is the third letter.
    if (s.ctrl) return KeyCode(scan | uint16_t(lower - 'a' + 1));
    // Shift and Caps Lock cancel out, so both together give lower case.
    const bool upper = s.shift != s.caps_lock;
    return KeyCode(scan | uint8_t(upper ? lower - 'a' + 'A' : lower));
  }
  // On the keypad Num Lock selects the digits and Shift inverts it.
  const bool shifted = IsKeypadKey(make) ? (s.num_lock != s.shift) : s.shift;
  // With Num Lock on and Shift held, keypad 7 is not shifted and gives its cursor word 4700h.
  return Pick(kTable[make], s, shifted);
}

std::optional<KeyCode> Basic(uint8_t make, bool e0, const KeyState& s) {
  KeyState state = s;
  if (e0 && make == 0x35) {
    // Without the prefix this is the main-block slash key, whose shifted word would be '?'
    // (353Fh).
    state.shift = false;  // keypad / is plain '/' to an 84-key BIOS
  } else if (e0 && IsKeypadKey(make) && !s.alt) {
    // A cursor-block key means its cursor word whatever Num Lock and Shift
    // say (the keyboard's own Shift bracketing achieves the same).
    state.shift = false;
    // Both flags must go: clearing Shift alone would leave Num Lock to select the digit, 4838h
    // instead of 4800h for Up.
    state.num_lock = false;
  }
  // The table's Ctrl word here, 9600h, is extended-only and would be dropped below, so the 84-key
  // word is returned first.
  if (make == 0x37 && state.ctrl && !state.alt) return KeyCode(0x7200);
  const std::optional<KeyCode> k = Enhanced(make, false, state);
  // Removes F11 and F12 (8500h and up) and words such as Alt+Esc (0100h).
  if (!k || IsExtendedOnly(*k)) return std::nullopt;
  return k;
}

}  // namespace

// Ctrl with the separate Home key shows the difference: 77E0h on the enhanced keyboard, 7700h on
// the 84-key one.
std::optional<KeyCode> TranslateKey(uint8_t make, bool e0, const KeyState& s, KeyboardKind kind) {
  if (kind == KeyboardKind::At84) return Basic(make, e0, s);
  return Enhanced(make, e0, s);
}

// Takes no E0h flag, so the separate Home key also gives 7; a caller that must tell them apart
// checks the prefix itself. Keypad -, + and the period give -1.
int KeypadDigit(uint8_t make) {
  switch (make) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
  }
}

}  // namespace pc
