// Turns decoded terminal input into the key changes a PC keyboard sends.
// A tap (the terminal reported no release) becomes: the modifiers it needs
// pressed, the key pressed and released, those modifiers released. Presses
// and releases pass as they are, with held modifiers brought in line with
// what the terminal reports. Text (pastes, characters without a key of
// their own) is typed key by key; code page 437 characters without a key
// are typed as Alt + keypad digits, as on a PC.
#pragma once

#include <string_view>
#include <vector>

#include "host/frontend/key_decoder.h"
#include "host/frontend/pc_keys.h"

namespace frontend {

class KeySequencer {
 public:
  // Appends the key changes for one event to `out`.
  void Add(const InputEvent& e, std::vector<KeyChange>& out);
  // Releases every key the PC believes held (before the front end takes
  // the keyboard for itself).
  void ReleaseAll(std::vector<KeyChange>& out);
  void TapKey(PcKey key, uint8_t mods, std::vector<KeyChange>& out);
  void TypeText(std::u32string_view text, std::vector<KeyChange>& out);

 private:
  void Change(PcKey key, bool pressed, std::vector<KeyChange>& out);
  // Presses the left modifiers of `wanted` that no key of that kind holds
  // and releases held ones not wanted; returns the bits pressed here.
  uint8_t SyncMods(uint8_t wanted, std::vector<KeyChange>& out);
  bool Held(PcKey k) const;

  std::vector<PcKey> held_;  // in the order they went down
};

}  // namespace frontend
