// The 28-byte header of a DOS executable, as the tool reads and writes it,
// and the sizes derived from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace reloc {

inline constexpr size_t kExeHeaderSize = 28;

// Field for field the first 28 bytes of the file (little-endian words).
struct ExeHeader {
  uint16_t signature;          // "MZ": 4Dh then 5Ah
  uint16_t last_page_bytes;    // bytes in the last 512-byte page, 0 = full
  uint16_t pages;              // 512-byte pages, the partial last one included
  uint16_t reloc_count;        // relocation entries
  uint16_t header_paragraphs;  // header size in 16-byte paragraphs
  uint16_t min_extra;
  uint16_t max_extra;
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
static_assert(offsetof(ExeHeader, checksum) == 18);
static_assert(offsetof(ExeHeader, reloc_offset) == 24);
static_assert(offsetof(ExeHeader, overlay) == 26);

inline constexpr uint16_t kExeSignature = 0x5A4D;  // 'M' at offset 0, 'Z' at 1

ExeHeader DecodeHeader(std::span<const uint8_t, kExeHeaderSize> bytes);
std::array<uint8_t, kExeHeaderSize> EncodeHeader(const ExeHeader& h);

// Header plus load module: the part of the file the loader reads.
int32_t ImageSize(const ExeHeader& h);

// Sets pages and bytes-in-last-page for an image of `size` bytes. False,
// with the header unchanged, when the page count does not fit its word.
bool SetImageSize(ExeHeader& h, int32_t size);

}  // namespace reloc
