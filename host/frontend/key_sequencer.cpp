/*
 * Add takes one decoded event and appends the presses and releases that bring it about. Changes
 * pass through Change, which keeps held_ in step with what the PC has been told; the exception is
 * a repeated press, which leaves held_ as it is. SyncMods compares held_ with the modifiers an
 * event asks for, so the same event can give different output depending on what is already down.
 */
#include "host/frontend/key_sequencer.h"

#include <algorithm>
#include <array>

#include "pc/text/cp437.h"

namespace frontend {

namespace {

// Left and right of each kind must stay next to each other, in this order, as SyncMods finds them
// at kind * 2 and kind * 2 + 1.
constexpr std::array<PcKey, 6> kModKeys = {PcKey::LShift, PcKey::RShift, PcKey::LCtrl,
                                           PcKey::RCtrl,  PcKey::LAlt,   PcKey::RAlt};
constexpr std::array<PcKey, 10> kPadDigits = {PcKey::Kp0, PcKey::Kp1, PcKey::Kp2, PcKey::Kp3,
                                              PcKey::Kp4, PcKey::Kp5, PcKey::Kp6, PcKey::Kp7,
                                              PcKey::Kp8, PcKey::Kp9};

}  // namespace

bool KeySequencer::Held(PcKey k) const {
  return std::find(held_.begin(), held_.end(), k) != held_.end();
}

// A key is entered in held_ at most once, so one release is enough to take it out.
void KeySequencer::Change(PcKey key, bool pressed, std::vector<KeyChange>& out) {
  if (pressed) {
    if (!Held(key)) held_.push_back(key);
  } else {
    auto it = std::find(held_.begin(), held_.end(), key);
    if (it == held_.end()) return;  // the PC never saw it go down
    held_.erase(it);
  }
  out.push_back({key, pressed});
}

uint8_t KeySequencer::SyncMods(uint8_t wanted, std::vector<KeyChange>& out) {
  uint8_t pressed = 0;
  // A kind of modifier (Shift, Ctrl, Alt) is satisfied by either side.
  for (int kind = 0; kind < 3; ++kind) {
    const PcKey left = kModKeys[size_t(kind * 2)], right = kModKeys[size_t(kind * 2 + 1)];
    const uint8_t pair = uint8_t(ModifierBit(left) | ModifierBit(right));
    const bool want = wanted & pair;
    const bool have = Held(left) || Held(right);
    if (want && !have) {
      // The right key is pressed only if its bit alone is wanted; with both bits set, the left one
      // goes down.
      const PcKey k = (wanted & ModifierBit(right)) && !(wanted & ModifierBit(left)) ? right : left;
      Change(k, true, out);
      pressed |= ModifierBit(k);
    } else if (!want && have) {
      // Both sides may be down. Change ignores the one that is not.
      Change(left, false, out);
      Change(right, false, out);
    }
  }
  return pressed;
}

void KeySequencer::TapKey(PcKey key, uint8_t mods, std::vector<KeyChange>& out) {
  const uint8_t pressed = SyncMods(mods, out);
  Change(key, true, out);
  Change(key, false, out);
  // Only modifiers pressed for this tap go up again, in reverse order; one that was already held
  // stays down. With nothing held, a capital A gives Shift down, A down, A up, Shift up.
  for (auto it = kModKeys.rbegin(); it != kModKeys.rend(); ++it)
    if (pressed & ModifierBit(*it)) Change(*it, false, out);
}

void KeySequencer::TypeText(std::u32string_view text, std::vector<KeyChange>& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\n' && i > 0 && text[i - 1] == U'\r') continue;  // CR LF is one line end
      TapKey(PcKey::Enter, 0, out);
      continue;
    }
    if (c == U'\t') {
      TapKey(PcKey::Tab, 0, out);
      continue;
    }
    const CharKey k = KeyForChar(c);
    if (k.key != PcKey::None) {
      TapKey(k.key, k.shift ? Mods::kLShift : 0, out);
      continue;
    }
    const std::optional<uint8_t> b = pc::cp437::FromUnicode(c);
    if (!b || *b == 0) continue;  // nothing on a PC types it
    // Alt + the character's decimal code on the keypad.
    SyncMods(Mods::kLAlt, out);
    // On a PC the character appears when Alt goes up, so Alt must stay down across all digits. é
    // is 130 in code page 437: Alt down, keypad 1, 3, 0, Alt up.
    const std::string digits = std::to_string(*b);
    for (char d : digits) {
      Change(kPadDigits[size_t(d - '0')], true, out);
      Change(kPadDigits[size_t(d - '0')], false, out);
    }
    Change(PcKey::LAlt, false, out);
  }
}

void KeySequencer::Add(const InputEvent& e, std::vector<KeyChange>& out) {
  if (e.type == InputEvent::Type::Text) {
    SyncMods(0, out);
    TypeText(e.text, out);
    return;
  }
  if (e.type != InputEvent::Type::Key || e.key == PcKey::None) return;
  switch (e.kind) {
    case InputEvent::Kind::Tap:
      TapKey(e.key, e.mods.bits, out);
      return;
    case InputEvent::Kind::Press:
      // A modifier's own press skips the sync. The terminal's bits name left keys, so a right
      // Shift press reported with Shift set would first press the left one too. For other keys,
      // modifiers pressed here stay down after the call.
      if (!ModifierBit(e.key)) SyncMods(e.mods.bits, out);
      // A repeated press sends the make code again, as typematic repeat does.
      if (Held(e.key)) {
        out.push_back({e.key, true});
      } else {
        Change(e.key, true, out);
      }
      return;
    case InputEvent::Kind::Release:
      Change(e.key, false, out);
      return;
  }
}

// Works from the newest key back, so modifiers pressed before a key go up after it.
void KeySequencer::ReleaseAll(std::vector<KeyChange>& out) {
  while (!held_.empty()) Change(held_.back(), false, out);
}

}  // namespace frontend
