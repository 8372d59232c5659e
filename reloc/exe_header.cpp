#include "reloc/exe_header.h"

namespace reloc {

namespace {

constexpr size_t kWords = kExeHeaderSize / 2;

std::array<uint16_t, kWords> Fields(const ExeHeader& h) {
  return {h.signature,  h.last_page_bytes, h.pages,       h.reloc_count, h.header_paragraphs,
          h.min_extra,  h.max_extra,       h.initial_ss,  h.initial_sp,  h.checksum,
          h.initial_ip, h.initial_cs,      h.reloc_offset, h.overlay};
}

}  // namespace

ExeHeader DecodeHeader(std::span<const uint8_t, kExeHeaderSize> bytes) {
  std::array<uint16_t, kWords> w{};
  for (size_t i = 0; i < kWords; ++i) w[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return ExeHeader{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13]};
}

std::array<uint8_t, kExeHeaderSize> EncodeHeader(const ExeHeader& h) {
  std::array<uint8_t, kExeHeaderSize> out{};
  const auto w = Fields(h);
  for (size_t i = 0; i < kWords; ++i) {
    out[2 * i] = uint8_t(w[i]);
    out[2 * i + 1] = uint8_t(w[i] >> 8);
  }
  return out;
}

int32_t ImageSize(const ExeHeader& h) {
  const int32_t full = int32_t(h.pages) * 512;
  return h.last_page_bytes == 0 ? full : full - (512 - int32_t(h.last_page_bytes));
}

bool SetImageSize(ExeHeader& h, int32_t size) {
  const int32_t pages = (size + 511) / 512;
  if (size < 0 || pages > 0xFFFF) return false;
  h.pages = uint16_t(pages);
  h.last_page_bytes = uint16_t(size % 512);
  return true;
}

}  // namespace reloc
