/*
 * Terminal bytes collect in buf_ and are cut into events from the front, one DecodeOne call at a
 * time. Feed stops when a step uses 0 bytes and keeps the rest for the next read; Timeout passes
 * final = true, so partial input is settled as typed keys. Outside a paste, ESC goes to
 * DecodeEscape, which picks CSI, SS3 or Alt with a character, and other bytes go to DecodeUtf8.
 * Lookup functions turn numbers and final letters into PC keys, with PcKey::None for no key. While
 * in_paste_ is set, characters gather in paste_ until the end marker arrives.
 */
#include "host/frontend/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "pc/abi/us_layout.h"

namespace frontend {

namespace {

constexpr uint8_t kEsc = 0x1B;
// What the sequence decoders return besides the bytes they used.
constexpr size_t kPending = 0;             // the sequence is not complete yet
// DecodeEscape has to filter this value out, because Feed would take it for a number of bytes to
// erase.
constexpr size_t kNotSequence = SIZE_MAX;  // the bytes are no sequence: typed keys

using Params = std::vector<std::vector<int>>;  // ';'-separated, each ':'-separated

// A number left out stays -1, which keeps it apart from a 0 that was sent. "1;3:2" gives {{1}, {3,
// 2}} and an empty string gives {{-1}}; characters other than digits and separators are skipped.
Params ParseParams(std::string_view s) {
  Params p(1, std::vector<int>(1, -1));
  for (char c : s) {
    if (c == ';') {
      p.emplace_back(1, -1);
    } else if (c == ':') {
      p.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& v = p.back().back();
      // The cap keeps a long run of digits from overflowing int: even 16777216 * 10 + 9 still fits
      // in 32 bits.
      v = v < 0 ? c - '0' : std::min(v * 10 + (c - '0'), 1 << 24);
    }
  }
  return p;
}

// Absent and empty positions both give the fallback, so callers need no bounds checks. In "5;;3",
// index 1 exists but is empty and yields the fallback.
int Param(const Params& p, size_t i, size_t sub, int fallback) {
  if (i >= p.size() || sub >= p[i].size() || p[i][sub] < 0) return fallback;
  return p[i][sub];
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
uint8_t XtermMods(int m) {
  // 0 and 1 both mean no modifiers. 6 gives b = 5, which is Shift and Ctrl; the number does not
  // tell the side, so the left keys stand for both.
  if (m < 2) return 0;
  const int b = m - 1;
  uint8_t mods = 0;
  if (b & 1) mods |= Mods::kLShift;
  if (b & (2 | 8)) mods |= Mods::kLAlt;
  if (b & 4) mods |= Mods::kLCtrl;
  return mods;
}

// The key for the number in CSI n ~, or None for a gap such as 16 or 22. It adds bits to
// extra_mods and never clears them, so the caller starts with 0.
PcKey TildeKey(int n, uint8_t& extra_mods) {
  switch (n) {
    case 1: case 7: return PcKey::Home;
    case 2: return PcKey::Ins;
    case 3: return PcKey::Del;
    case 4: case 8: return PcKey::End;
    case 5: return PcKey::PgUp;
    case 6: return PcKey::PgDn;
    case 11: return PcKey::F1;  // rxvt
    case 12: return PcKey::F2;
    case 13: return PcKey::F3;
    case 14: return PcKey::F4;
    case 15: return PcKey::F5;
    case 17: return PcKey::F6;
    case 18: return PcKey::F7;
    case 19: return PcKey::F8;
    case 20: return PcKey::F9;
    case 21: return PcKey::F10;
    case 23: return PcKey::F11;
    case 24: return PcKey::F12;
    default: break;
  }
  // The Linux console and rxvt send Shift+F3..F10 as F13..F20.
  constexpr std::array<std::pair<int, PcKey>, 8> kShifted = {{
      {25, PcKey::F3}, {26, PcKey::F4}, {28, PcKey::F5}, {29, PcKey::F6},
      {31, PcKey::F7}, {32, PcKey::F8}, {33, PcKey::F9}, {34, PcKey::F10},
  }};
  // 25 becomes F3 with the left Shift added, 34 becomes F10 with Shift.
  for (auto [code, key] : kShifted)
    if (code == n) {
      extra_mods |= Mods::kLShift;
      return key;
    }
  return PcKey::None;
}

// Shared by CSI and SS3, whose final letters agree for these keys. DecodeCsi tests 'R' itself
// before it gets here, since there the letter can also end a cursor report.
PcKey LetterFinalKey(char f) {
  switch (f) {
    case 'A': return PcKey::Up;
    case 'B': return PcKey::Down;
    case 'C': return PcKey::Right;
    case 'D': return PcKey::Left;
    case 'E': return PcKey::Kp5;  // "begin": the keypad's middle key
    case 'F': return PcKey::End;
    case 'H': return PcKey::Home;
    case 'P': return PcKey::F1;
    case 'Q': return PcKey::F2;
    case 'R': return PcKey::F3;
    case 'S': return PcKey::F4;
    default: return PcKey::None;
  }
}

// The kitty keyboard protocol's key numbers for keys without a character.
struct KittyCode {
  int code;
  PcKey key;
};
// Two codes may share a key: 57403 and 57417 both give Kp4, as the keypad's digit and its cursor
// function are one key on a PC. The search takes the first match, so a code listed twice would use
// only its first entry.
constexpr KittyCode kKittyKeys[] = {
    {8, PcKey::Backspace},      {127, PcKey::Backspace},   {9, PcKey::Tab},
    {13, PcKey::Enter},         {27, PcKey::Esc},          {57358, PcKey::CapsLock},
    {57359, PcKey::ScrollLock}, {57360, PcKey::NumLock},   {57361, PcKey::PrtSc},
    {57362, PcKey::Pause},      {57399, PcKey::Kp0},       {57400, PcKey::Kp1},
    {57401, PcKey::Kp2},        {57402, PcKey::Kp3},       {57403, PcKey::Kp4},
    {57404, PcKey::Kp5},        {57405, PcKey::Kp6},       {57406, PcKey::Kp7},
    {57407, PcKey::Kp8},        {57408, PcKey::Kp9},       {57409, PcKey::KpPeriod},
    {57410, PcKey::KpDivide},   {57411, PcKey::KpMultiply}, {57412, PcKey::KpMinus},
    {57413, PcKey::KpPlus},     {57414, PcKey::KpEnter},   {57417, PcKey::Kp4},
    {57418, PcKey::Kp6},        {57419, PcKey::Kp8},       {57420, PcKey::Kp2},
    {57421, PcKey::Kp9},        {57422, PcKey::Kp3},       {57423, PcKey::Kp7},
    {57424, PcKey::Kp1},        {57425, PcKey::Kp0},       {57426, PcKey::KpPeriod},
    {57427, PcKey::Kp5},        {57441, PcKey::LShift},    {57442, PcKey::LCtrl},
    {57443, PcKey::LAlt},       {57447, PcKey::RShift},    {57448, PcKey::RCtrl},
    {57449, PcKey::RAlt},       {57453, PcKey::RAlt},  // right Alt, AltGr
};

PcKey KittyKey(int code) {
  for (const KittyCode& k : kKittyKeys)
    if (k.code == code) return k.key;
  return PcKey::None;
}

// A key reported by its number (kitty, modifyOtherKeys): a key of its own,
// or the key of a character (with Shift in `extra` if it needs it).
PcKey CodeKey(int code, uint8_t& extra) {
  // The table is asked first, so 13 is Enter. After that only 20h to 7Eh count as characters: 65
  // gives the A key and adds Shift to extra. Other codes stay None and make no event.
  const PcKey k = KittyKey(code);
  if (k != PcKey::None || code < 0x20 || code >= 0x7F) return k;
  const CharKey ck = KeyForChar(char32_t(code));
  if (ck.shift) extra |= Mods::kLShift;
  return ck.key;
}

InputEvent::Kind KittyKind(int event_type, bool kitty_events) {
  switch (event_type) {
    case 1: case 2: return InputEvent::Kind::Press;  // press, repeat
    case 3: return InputEvent::Kind::Release;
    // The caller passes 0 when the sequence carries no event type. With kitty events on, that has
    // to be a press, since a Tap would release the key before the terminal reports its release.
    default: return kitty_events ? InputEvent::Kind::Press : InputEvent::Kind::Tap;
  }
}

// A control byte (00h-1Fh, 7Fh) typed without escape sequences.
InputEvent ControlByte(uint8_t b) {
  switch (b) {
    case 0x00: return InputEvent::Tap(PcKey::D2, Mods::kLCtrl);
    case 0x08: case 0x7F: return InputEvent::Tap(PcKey::Backspace);
    case 0x09: return InputEvent::Tap(PcKey::Tab);
    case 0x0D: return InputEvent::Tap(PcKey::Enter);
    case 0x1B: return InputEvent::Tap(PcKey::Esc);
    case 0x1C: return InputEvent::Tap(PcKey::Backslash, Mods::kLCtrl);
    case 0x1D: return InputEvent::Tap(PcKey::RBracket, Mods::kLCtrl);
    case 0x1E: return InputEvent::Tap(PcKey::D6, Mods::kLCtrl);
    case 0x1F: return InputEvent::Tap(PcKey::Minus, Mods::kLCtrl);
    // What is left of 01h to 1Ah is Ctrl with a letter: 03h gives 'a' + 2 = 'c', so Ctrl+C. 0Ah
    // lands here as Ctrl+J, not as Enter.
    default: return InputEvent::Tap(KeyForChar(char32_t('a' + b - 1)).key, Mods::kLCtrl);
  }
}

}  // namespace

CharKey KeyForChar(char32_t c) {
  if (c < 0x20) return {};  // control codes are keys with Ctrl, decoded on their own
  const std::optional<pc::UsKey> k = pc::UsKeyFor(c);
  return k ? CharKey{k->key, k->shift} : CharKey{};
}

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes) {
  buf_.append(bytes);
  std::vector<InputEvent> out;
  while (!buf_.empty()) {
    const size_t used = DecodeOne(false, out);
    // Bytes held back are decoded again from their start on the next call, so a decoder that
    // returns 0 must not have added events or changed state.
    if (used == 0) break;
    buf_.erase(0, used);
  }
  return out;
}

// Each pass removes at least one byte, so the loop ends with buf_ empty. An open paste stays open:
// in_paste_ and paste_ are kept for later input.
std::vector<InputEvent> KeyDecoder::Timeout() {
  std::vector<InputEvent> out;
  while (!buf_.empty()) buf_.erase(0, std::max<size_t>(1, DecodeOne(true, out)));
  return out;
}

size_t KeyDecoder::DecodeOne(bool final, std::vector<InputEvent>& out) {
  if (in_paste_) {
    static constexpr std::string_view kEnd = "\x1b[201~";
    if (buf_[0] == char(kEsc)) {
      const size_t n = std::min(buf_.size(), kEnd.size());
      if (std::string_view(buf_).substr(0, n) == kEnd.substr(0, n)) {
        // What is there matches the start of the marker, for example ESC [ 2, so wait. Taking the
        // ESC as pasted text now would make the marker impossible to recognise later.
        if (n < kEnd.size() && !final) return 0;
        if (n == kEnd.size()) {
          in_paste_ = false;
          InputEvent e;
          e.type = InputEvent::Type::Text;
          e.text = std::move(paste_);
          // A moved-from string has no specified content, so it is emptied before the next paste.
          paste_.clear();
          out.push_back(std::move(e));
          return n;
        }
      }
    }
    // An ESC that does not begin the end marker is pasted text too. Nothing goes to out here; the
    // paste leaves as one Text event when its marker is found.
    std::vector<InputEvent> chars;
    const size_t used = DecodeUtf8(0, 0, final, chars);
    for (auto& c : chars) {
      if (c.type == InputEvent::Type::Text) paste_ += c.text;
    }
    return used;
  }
  const uint8_t b = uint8_t(buf_[0]);
  if (b == kEsc) return DecodeEscape(final, out);
  return DecodeUtf8(0, 0, final, out);
}

// One character (plain, control or UTF-8) at `start`; `alt` adds Alt.
size_t KeyDecoder::DecodeUtf8(size_t start, uint8_t alt, bool final,
                              std::vector<InputEvent>& out) {
  // The result counts from the front of buf_, not from start: with start = 1 it includes the ESC
  // before the character.
  const uint8_t b = uint8_t(buf_[start]);
  if (b < 0x20 || b == 0x7F) {
    InputEvent e = ControlByte(b);
    e.mods.bits |= alt;
    if (in_paste_) {  // a paste keeps its text as text
      e = InputEvent{};
      e.type = InputEvent::Type::Text;
      e.text = char32_t(b);
    }
    out.push_back(e);
    return start + 1;
  }
  size_t len = 1;
  char32_t cp = b;
  if (b >= 0xF8) {
    return start + 1;
  } else if (b >= 0xF0) {
    len = 4;
    cp = b & 0x07;
  } else if (b >= 0xE0) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xC0) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0x80) {
    return start + 1;  // a stray continuation byte, or no UTF-8 lead byte at all
  }
  // The character is cut off at the end of the buffer. Wait for the rest, or on the final pass
  // drop the lead byte.
  if (buf_.size() - start < len) return final ? start + 1 : 0;
  for (size_t i = 1; i < len; ++i) {
    const uint8_t c = uint8_t(buf_[start + i]);
    // Only the lead byte (and anything before it) is dropped. The byte that did not fit may start
    // a character or sequence of its own.
    if ((c & 0xC0) != 0x80) return start + 1;
    // Each continuation byte adds six bits: C3h A9h starts with 3, then (3 << 6) | 29h = E9h.
    cp = (cp << 6) | (c & 0x3F);
  }
  const CharKey k = KeyForChar(cp);
  // Inside a paste even characters with a key stay text, because DecodeOne collects only Text
  // events from here.
  if (k.key != PcKey::None && !in_paste_) {
    out.push_back(InputEvent::Tap(k.key, uint8_t(alt | (k.shift ? Mods::kLShift : 0))));
  } else {
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = cp;
    out.push_back(e);
  }
  return start + len;
}

size_t KeyDecoder::DecodeEscape(bool final, std::vector<InputEvent>& out) {
  if (buf_.size() == 1) {
    // A lone ESC may be the Esc key or the start of a sequence; only a pause in the input, passed
    // on as final, decides for the key.
    if (!final) return 0;
    out.push_back(InputEvent::Tap(PcKey::Esc));
    return 1;
  }
  size_t at = 1;
  uint8_t alt = 0;
  // ESC ESC [ ... : Alt with a cursor or function key.
  if (uint8_t(buf_[1]) == kEsc && buf_.size() >= 3 && (buf_[2] == '[' || buf_[2] == 'O')) {
    alt = Mods::kLAlt;
    at = 2;
  } else if (uint8_t(buf_[1]) == kEsc && buf_.size() == 2 && !final) {
    return 0;
  }
  const char c = buf_[at];
  if (c == '[' || c == 'O') {
    const size_t before = out.size();
    const bool was_paste = in_paste_;
    const size_t used = c == '[' ? DecodeCsi(at + 1, alt, out) : DecodeSs3(at + 1, alt, out);
    if (used != kPending && used != kNotSequence && alt) {
      // ESC before a paste or a terminal's answer was the Esc key, not Alt.
      bool key = !in_paste_ || was_paste;
      for (size_t i = before; i < out.size(); ++i) key = key && out[i].type == InputEvent::Type::Key;
      if (!key) out.insert(out.begin() + std::ptrdiff_t(before), InputEvent::Tap(PcKey::Esc));
    }
    if (used != kPending && used != kNotSequence) return used;
    // A sequence still incomplete on the final pass falls through and is treated like one that was
    // no sequence.
    if (used == kPending && !final) return 0;
    // Not a sequence after all: Alt with the character.
    if (alt) {
      // Uses up only the first ESC. The second one stays in buf_ and is decoded afresh with the
      // bytes after it.
      out.push_back(InputEvent::Tap(PcKey::Esc));
      return 1;
    }
    // ESC [ becomes Alt+[ and two bytes are used; what follows is then decoded as ordinary input.
    return DecodeUtf8(1, Mods::kLAlt, true, out);
  }
  if (uint8_t(c) == kEsc) {
    // The second ESC is left in buf_, since it may open a sequence or add Alt to the next
    // character.
    out.push_back(InputEvent::Tap(PcKey::Esc));
    return 1;
  }
  // ESC + character: Alt with that character's key.
  const size_t before = out.size();
  const size_t used = DecodeUtf8(1, Mods::kLAlt, final, out);
  if (used == 0) return 0;
  if (out.size() > before && out.back().type == InputEvent::Type::Text) {
    // A character without a key: Esc, then the character.
    out.insert(out.end() - 1, InputEvent::Tap(PcKey::Esc));
  }
  return used;
}

size_t KeyDecoder::DecodeCsi(size_t start, uint8_t alt, std::vector<InputEvent>& out) {
  constexpr size_t kMaxLength = 64;
  size_t i = start;
  // These prefix characters lie in the parameter range 30h to 3Fh, so they must be taken off
  // before the parameters are scanned.
  char prefix = 0;
  if (i < buf_.size() && std::string_view("<=>?").find(buf_[i]) != std::string_view::npos)
    prefix = buf_[i++];
  const size_t params_start = i;
  while (i < buf_.size() && uint8_t(buf_[i]) >= 0x30 && uint8_t(buf_[i]) <= 0x3F) ++i;
  const size_t params_end = i;
  while (i < buf_.size() && uint8_t(buf_[i]) >= 0x20 && uint8_t(buf_[i]) <= 0x2F) ++i;
  // No terminal sends sequences this long: ESC [ was typed, not sent.
  if (i - start > kMaxLength) return kNotSequence;
  if (i >= buf_.size()) return kPending;
  const char fin = buf_[i];
  // The byte at i itself is not used up, so an ESC that cuts a sequence short can begin the next
  // one.
  if (uint8_t(fin) < 0x40 || uint8_t(fin) > 0x7E) return i;  // malformed: drop it
  const size_t end = i + 1;
  const Params p = ParseParams(std::string_view(buf_).substr(params_start, params_end - params_start));

  if (prefix == '?') {
    InputEvent e;
    if (fin == 'u') {
      e.type = InputEvent::Type::KittyFlags;
      e.value = Param(p, 0, 0, 0);
      out.push_back(e);
    } else if (fin == 'c') {
      e.type = InputEvent::Type::DeviceAttrs;
      out.push_back(e);
    }
    return end;
  }
  // Other prefixed sequences are swallowed without an event, so their bytes are not typed as
  // characters.
  if (prefix) return end;

  // The Linux console's F1-F5: ESC [ [ A..E.
  if (fin == '[') {
    if (end >= buf_.size()) return 0;
    const char f = buf_[end];
    // Needs F1 to F5 to be consecutive in PcKey: 'C' is F1 + 2, so F3.
    if (f >= 'A' && f <= 'E') out.push_back(InputEvent::Tap(PcKey(uint16_t(PcKey::F1) + (f - 'A')), alt));
    return end + 1;
  }

  // In CSI 1;5:3A the second parameter holds the modifiers 5 (Ctrl) and, after the colon, the
  // event type 3, so the result is a release of Up with Ctrl.
  const uint8_t mods = uint8_t(alt | XtermMods(Param(p, 1, 0, 1)));
  const InputEvent::Kind kind = KittyKind(Param(p, 1, 1, 0), kitty_events_);
  auto emit = [&](PcKey key, uint8_t extra = 0) {
    if (key == PcKey::None) return;
    InputEvent e = InputEvent::Tap(key, uint8_t(mods | extra));
    e.kind = kind;
    out.push_back(e);
  };

  switch (fin) {
    case '~': {
      const int n = Param(p, 0, 0, 0);
      if (n == 200) {
        // From the next DecodeOne call on, bytes are pasted text until ESC [ 201 ~ is found.
        in_paste_ = true;
        paste_.clear();
        return end;
      }
      if (n == 27) {  // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
        uint8_t extra = 0;
        const PcKey k = CodeKey(Param(p, 2, 0, 0), extra);
        emit(k, extra);
        return end;
      }
      uint8_t extra = 0;
      const PcKey k = TildeKey(n, extra);
      emit(k, extra);
      return end;
    }
    case 'u': {
      uint8_t extra = 0;
      const PcKey k = CodeKey(Param(p, 0, 0, 0), extra);
      emit(k, extra);
      return end;
    }
    case 'Z':
      emit(PcKey::Tab, Mods::kLShift);
      return end;
    case 'R':
      // CSI row;col R is a cursor position report unless it is F3 (row 1).
      if (Param(p, 0, 0, 1) != 1) return end;
      emit(PcKey::F3);
      return end;
    default:
      emit(LetterFinalKey(fin));
      return end;
  }
}

// ESC O 5 P has the modifier digit 5, so it gives Ctrl+F1; without a digit, m stays 1 and adds no
// modifier.
size_t KeyDecoder::DecodeSs3(size_t start, uint8_t alt, std::vector<InputEvent>& out) {
  size_t i = start;
  int m = 1;
  while (i < buf_.size() && buf_[i] >= '0' && buf_[i] <= '9' && i - start < 2) m = (buf_[i++] - '0');
  if (i >= buf_.size()) return kPending;
  const char f = buf_[i];
  PcKey k = LetterFinalKey(f);
  if (k == PcKey::None) {
    switch (f) {
      case 'M': k = PcKey::KpEnter; break;
      case 'j': k = PcKey::KpMultiply; break;
      case 'k': k = PcKey::KpPlus; break;
      case 'm': k = PcKey::KpMinus; break;
      case 'n': k = PcKey::KpPeriod; break;
      case 'o': k = PcKey::KpDivide; break;
      default:
        if (f >= 'p' && f <= 'y') {
          constexpr std::array<PcKey, 10> kPad = {PcKey::Kp0, PcKey::Kp1, PcKey::Kp2, PcKey::Kp3,
                                                  PcKey::Kp4, PcKey::Kp5, PcKey::Kp6, PcKey::Kp7,
                                                  PcKey::Kp8, PcKey::Kp9};
          // 'p' to 'y' are the keypad digits in order: 's' is index 3, so Kp3.
          k = kPad[size_t(f - 'p')];
        }
    }
  }
  // A byte below 40h cannot end the sequence, so ESC O was typed as Alt with O. An unknown letter
  // is instead swallowed with the sequence.
  if (k == PcKey::None && uint8_t(f) < 0x40) return kNotSequence;
  if (k != PcKey::None) out.push_back(InputEvent::Tap(k, uint8_t(alt | XtermMods(m))));
  return i + 1;
}

}  // namespace frontend
