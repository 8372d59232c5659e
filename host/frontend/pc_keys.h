// Keys as the front end hands them to the keyboard controller: the
// controller's physical keys, and the modifiers held with them.
#pragma once

#include <cstdint>

#include "pc/abi/kbc_keys.h"

namespace frontend {

using PcKey = pc::PhysicalKey;

// Modifier keys held with a key, left and right kept apart.
struct Mods {
  static constexpr uint8_t kLShift = 0x01, kRShift = 0x02, kLCtrl = 0x04, kRCtrl = 0x08,
                           kLAlt = 0x10, kRAlt = 0x20;
  uint8_t bits = 0;
  bool shift() const { return bits & (kLShift | kRShift); }
  bool ctrl() const { return bits & (kLCtrl | kRCtrl); }
  bool alt() const { return bits & (kLAlt | kRAlt); }
  friend bool operator==(const Mods&, const Mods&) = default;
};

// The modifier bit a modifier key stands for (0 for other keys).
constexpr uint8_t ModifierBit(PcKey k) {
  switch (k) {
    case PcKey::LShift: return Mods::kLShift;
    case PcKey::RShift: return Mods::kRShift;
    case PcKey::LCtrl: return Mods::kLCtrl;
    case PcKey::RCtrl: return Mods::kRCtrl;
    case PcKey::LAlt: return Mods::kLAlt;
    case PcKey::RAlt: return Mods::kRAlt;
    default: return 0;
  }
}

// A key change as the PC's keyboard sends it.
struct KeyChange {
  PcKey key;
  bool pressed;
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

}  // namespace frontend
