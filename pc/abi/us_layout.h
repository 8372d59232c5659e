// The US keyboard layout: which key, with or without Shift, types a
// character. The key scripts and the terminal's key decoder both type text
// through it, so a character means the same key wherever it comes from.
#pragma once

#include <optional>

#include "pc/abi/kbc_keys.h"

namespace pc {

struct UsKey {
  PhysicalKey key = PhysicalKey::None;
  bool shift = false;
};

// Printable ASCII and space, tab (the Tab key) and line feed (Enter);
// nothing for every other character.
std::optional<UsKey> UsKeyFor(char32_t c);

}  // namespace pc
