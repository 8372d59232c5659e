// The archive's CRC-16: polynomial 8005h, bits taken low first (the reflected
// form A001h), starting from zero. Every member's original bytes carry it.
#pragma once

#include <cstdint>
#include <span>

namespace helpkit {

class Crc16 {
 public:
  void Add(std::span<const uint8_t> bytes);
  uint16_t value() const { return crc_; }

 private:
  uint16_t crc_ = 0;
};

uint16_t ComputeCrc16(std::span<const uint8_t> bytes);

}  // namespace helpkit
