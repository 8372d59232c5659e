// Little-endian words and double words in byte buffers: how every DOS file
// format and PC data structure stores its numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc::abi {

inline uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] | (b[at + 1] << 8));
}
inline uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(Get16(b, at)) | (uint32_t(Get16(b, at + 2)) << 16);
}
inline void Put16(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::span<uint8_t> b, size_t at, uint32_t v) {
  Put16(b, at, uint16_t(v));
  Put16(b, at + 2, uint16_t(v >> 16));
}

}  // namespace pc::abi
