// Tables that a program keeps in its own image behind a marker text (the key
// command tables, a saved configuration), so that they can be found and
// changed in the executable file. The marker is stored length-prefixed; the
// table starts right behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/core/memory.h"

namespace screen {

// The address right behind the first occurrence of the length-prefixed
// `marker` in `bytes` bytes of a program image at `image`, or nothing.
std::optional<pc::FarPtr> FindMarkerTable(const pc::Memory& mem, pc::FarPtr image, uint32_t bytes,
                                          std::string_view marker);

// The `size` bytes of the table behind `marker`, or nothing when the marker
// is missing or the table would run past the end of the image.
std::optional<std::vector<uint8_t>> ReadMarkerTable(const pc::Memory& mem, pc::FarPtr image,
                                                    uint32_t bytes, std::string_view marker,
                                                    uint32_t size);

}  // namespace screen
