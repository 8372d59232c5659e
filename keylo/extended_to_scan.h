// The hardware scan code of the physical key behind each extended code that
// the BIOS keyboard service returns with character 00h or E0h (scan bytes
// 00h-A5h); 0 where no key gives the code. The hot-key prompt turns the
// keys it reads into hot keys through it.
#pragma once

#include <array>
#include <cstdint>

namespace keylo {

inline constexpr uint8_t kLastExtendedCode = 0xA5;
extern const std::array<uint8_t, kLastExtendedCode + 1> ExtendedToScan;

// ExtendedToScan of `code`, 0 above A5h.
inline uint8_t ScanOfExtended(uint8_t code) { return code <= kLastExtendedCode ? ExtendedToScan[code] : 0; }

}  // namespace keylo
