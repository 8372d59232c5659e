/*
 * Searches a program image byte by byte for a length byte followed by the marker text; the table
 * begins at the next address. ReadMarkerTable builds on that search and copies the table out.
 */
#include "screen/marker_table.h"

namespace screen {

std::optional<pc::FarPtr> FindMarkerTable(const pc::Memory& mem, pc::FarPtr image, uint32_t bytes,
                                          std::string_view marker) {
  // The stored length is a single byte, hence the limit of 255.
  if (marker.empty() || marker.size() > 255) return std::nullopt;
  // Length byte plus text: a marker of 4 characters takes 5 bytes.
  const uint32_t length = uint32_t(marker.size()) + 1;
  for (uint32_t at = 0; at + length <= bytes; ++at) {
    const pc::FarPtr p = image.Plus(int32_t(at));
    bool same = mem.Read8(p) == marker.size();
    for (size_t i = 0; same && i < marker.size(); ++i)
      same = mem.Read8(p.Plus(int32_t(1 + i))) == uint8_t(marker[i]);
    if (same) return p.Plus(int32_t(length));
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> ReadMarkerTable(const pc::Memory& mem, pc::FarPtr image,
                                                    uint32_t bytes, std::string_view marker,
                                                    uint32_t size) {
  const std::optional<pc::FarPtr> table = FindMarkerTable(mem, image, bytes, marker);
  if (!table) return std::nullopt;
  const uint32_t start = uint32_t(table->offset - image.offset) & 0xFFFF;
  if (start + size > bytes) return std::nullopt;
  return mem.ReadBytes(*table, size);
}

}  // namespace screen
