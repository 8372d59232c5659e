// The configuration menu's questions and the saving of the configuration
// block into the program's own executable file.
#pragma once

#include <cstdint>
#include <string_view>

#include "resident/popups.h"

namespace keylo {

class Keylo;

// Moves the pop-up of `key` to a key the user presses with at least one
// shift key down; ^@ (Ctrl+2) leaves it. Keys the pop-ups refuse are
// passed over silently.
void AskNewHotKey(Keylo& k, resident::HotKey& key, std::string_view label);

// A number between `low` and `high` in the message box; the line editor
// refuses anything else and keeps asking, Esc keeps the value.
void AskNumber(Keylo& k, uint16_t& value, uint16_t low, uint16_t high, uint8_t width, std::string_view prompt);

// Finds the executable (asking for its name when the search fails), finds
// the block's marker in it and writes the block in place.
void SaveConfiguration(Keylo& k);

}  // namespace keylo
