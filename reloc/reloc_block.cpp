/*
 * Serializes the filled relocation tables behind the load image, stopping at the first failed
 * write; both lengths must match exactly what WriteBlock emits.
 */
#include "reloc/reloc_block.h"

#include <array>
#include <span>

#include "reloc/file_io.h"

namespace reloc {

// Two groups with three offsets in all give 2 + 8 + 6 = 16 bytes; even sixteen full groups give
// 64066, which still fits the word.
uint16_t BlockLength(const RelocTables& t) {
  return uint16_t(2 + 4 * t.group_count + 2 * t.copied);
}

int32_t AppendedLength(const RelocTables& t) { return int32_t(BlockLength(t)) + 6; }

Msg WriteBlock(pc::dosapi::FileApi& io, pc::dosapi::Handle out, const RelocTables& t) {
  Msg m = WriteCounted(io, out, kBlockMarker);
  if (m == Msg::None) m = WriteWord(io, out, BlockLength(t));
  if (m == Msg::None) m = WriteWord(io, out, t.group_count);
  // One group's offsets as little-endian words; at most 4000 bytes.
  std::array<uint8_t, 2 * kMaxOffsets> words{};
  for (uint16_t i = 0; i < t.group_count && m == Msg::None; ++i) {
    const SegmentGroup& g = t.groups[i];
    m = WriteWord(io, out, g.segment);
    if (m == Msg::None) m = WriteWord(io, out, g.count);
    // The buffer is reused for the next group, so only its first 2 * count bytes are valid and
    // written.
    for (uint16_t k = 0; k < g.count; ++k) {
      words[2 * size_t(k)] = uint8_t(g.offsets[k]);
      words[2 * size_t(k) + 1] = uint8_t(g.offsets[k] >> 8);
    }
    if (m == Msg::None) m = WriteCounted(io, out, std::span(words).first(2 * size_t(g.count)));
  }
  return m;
}

}  // namespace reloc
