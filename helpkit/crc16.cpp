/*
 * Computes the CRC a byte at a time through a table built at compile time. Add resumes from the
 * stored value, so data fed in pieces gives the same result as in one call.
 */
#include "helpkit/crc16.h"

#include <array>

namespace helpkit {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = uint16_t(c);
  }
  return t;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

void Crc16::Add(std::span<const uint8_t> bytes) {
  uint16_t c = crc_;
  for (uint8_t b : bytes) c = uint16_t(kTable[(c ^ b) & 0xFF] ^ (c >> 8));
  crc_ = c;
}

uint16_t ComputeCrc16(std::span<const uint8_t> bytes) {
  Crc16 c;
  c.Add(bytes);
  return c.value();
}

}  // namespace helpkit
