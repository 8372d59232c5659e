// The text by which a hot key is shown: its shift prefixes and the key's
// text form, as the start-up messages and the configuration menu show it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "resident/popups.h"

namespace keylo {

// The character of each key 00h-35h without Shift on the US layout,
// letters in upper case.
extern const std::array<uint8_t, 0x36> ScanToChar;

// "<Ctrl>", "<Alt>", "<LShift>", "<RShift>" as the shift bits ask, then the
// key's text form; at most 40 characters.
std::string HotKeyName(resident::HotKey key);

}  // namespace keylo
