// The 28-byte header at the start of a DOS executable (MZ) file, field for
// field: little-endian words, as the loader and the relocation tool read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/abi/little_endian.h"

namespace pc::abi {

inline constexpr size_t kExeHeaderSize = 28;

struct ExeHeader {
  uint16_t signature;          // "MZ": 4Dh then 5Ah
  uint16_t last_page_bytes;    // bytes in the last 512-byte page, 0 = full
  uint16_t pages;              // 512-byte pages, the partial last one included
  uint16_t reloc_count;        // relocation entries
  uint16_t header_paragraphs;  // header size in 16-byte paragraphs
  uint16_t min_extra;          // paragraphs needed beyond the load module
  uint16_t max_extra;          // paragraphs wanted beyond the load module
  uint16_t initial_ss;
  uint16_t initial_sp;
  uint16_t checksum;
  uint16_t initial_ip;
  uint16_t initial_cs;
  uint16_t reloc_offset;       // file offset of the relocation table
  uint16_t overlay;
};
static_assert(sizeof(ExeHeader) == kExeHeaderSize);
static_assert(offsetof(ExeHeader, reloc_count) == 6);
static_assert(offsetof(ExeHeader, header_paragraphs) == 8);
static_assert(offsetof(ExeHeader, min_extra) == 10 && offsetof(ExeHeader, initial_ss) == 14);
static_assert(offsetof(ExeHeader, checksum) == 18);
static_assert(offsetof(ExeHeader, initial_ip) == 20 && offsetof(ExeHeader, initial_cs) == 22);
static_assert(offsetof(ExeHeader, reloc_offset) == 24);
static_assert(offsetof(ExeHeader, overlay) == 26);

inline constexpr uint16_t kExeSignature = 0x5A4D;  // 'M' at offset 0, 'Z' at 1

// Bytes of header and load module that the header declares: its pages less
// what the last one leaves unused (last_page_bytes 0: a full page). Taken
// as written: a loader refuses 0 pages and last_page_bytes of 512 or more
// before it trusts the size.
inline constexpr int32_t ExeImageBytes(const ExeHeader& h) {
  const int32_t full = int32_t(h.pages) * 512;
  return h.last_page_bytes == 0 ? full : full - (512 - int32_t(h.last_page_bytes));
}

// Sets pages and last_page_bytes for an image of `bytes`. False, with the
// header unchanged, when the size is negative or the page count does not
// fit its word.
inline constexpr bool SetExeImageBytes(ExeHeader& h, int32_t bytes) {
  const int32_t pages = (bytes + 511) / 512;
  if (bytes < 0 || pages > 0xFFFF) return false;
  h.pages = uint16_t(pages);
  h.last_page_bytes = uint16_t(bytes % 512);
  return true;
}

// The header's words in file order.
inline std::array<uint16_t, kExeHeaderSize / 2> ExeHeaderWords(const ExeHeader& h) {
  return {h.signature,  h.last_page_bytes, h.pages,        h.reloc_count, h.header_paragraphs,
          h.min_extra,  h.max_extra,       h.initial_ss,   h.initial_sp,  h.checksum,
          h.initial_ip, h.initial_cs,      h.reloc_offset, h.overlay};
}

inline ExeHeader DecodeExeHeader(std::span<const uint8_t, kExeHeaderSize> bytes) {
  std::array<uint16_t, kExeHeaderSize / 2> w{};
  for (size_t i = 0; i < w.size(); ++i) w[i] = Get16(bytes, 2 * i);
  return ExeHeader{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13]};
}

inline std::array<uint8_t, kExeHeaderSize> EncodeExeHeader(const ExeHeader& h) {
  std::array<uint8_t, kExeHeaderSize> out{};
  const auto w = ExeHeaderWords(h);
  for (size_t i = 0; i < w.size(); ++i) Put16(out, 2 * i, w[i]);
  return out;
}

}  // namespace pc::abi
