/*
 * Converts between the header's two page fields and a size in bytes.
 */
#include "reloc/exe_header.h"

namespace reloc {

int32_t ImageSize(const ExeHeader& h) {
  const int32_t full = int32_t(h.pages) * 512;
  // 3 pages with 10 bytes in the last give 1536 - 502 = 1034.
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
