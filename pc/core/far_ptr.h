// A real-mode segment:offset address.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

inline constexpr uint32_t kAddressSpace = 0x100000;  // 1 MiB, wrapping as on an 8086
inline constexpr uint32_t kAddressMask = kAddressSpace - 1;

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t Linear() const {
    return ((uint32_t(segment) << 4) + offset) & kAddressMask;
  }
  constexpr bool IsNull() const { return segment == 0 && offset == 0; }
  // The same segment, offset moved by delta with 16-bit wrap (as the CPU forms addresses).
  constexpr FarPtr Plus(int32_t delta) const {
    return FarPtr{segment, uint16_t(offset + delta)};
  }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
  // As the 32-bit doubleword stored in memory: offset low, segment high.
  constexpr uint32_t Packed() const { return (uint32_t(segment) << 16) | offset; }
  static constexpr FarPtr FromPacked(uint32_t v) { return FarPtr{uint16_t(v >> 16), uint16_t(v)}; }
  std::string ToString() const;  // "SSSS:OOOO"
};

}  // namespace pc
