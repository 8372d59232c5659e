/*
 * Sorts relocation entries in one pass into per-segment groups, while those of listed segments go
 * to the base table or are dropped; the tables must start empty, and a refusal leaves them partly
 * filled.
 */
#include "reloc/reloc_tables.h"

#include <algorithm>

#include "pc/abi/little_endian.h"

namespace reloc {

bool SegmentList::Contains(uint16_t segment) const {
  // Searches only the filled part, because the unused values are zero and would otherwise match
  // segment 0.
  return std::find(values.begin(), values.begin() + count, segment) != values.begin() + count;
}

namespace {

SegmentGroup* FindOrOpenGroup(RelocTables& t, uint16_t segment) {
  for (uint16_t i = 0; i < t.group_count; ++i)
    if (t.groups[i].segment == segment) return &t.groups[i];
  if (t.group_count == kMaxGroups) return nullptr;
  SegmentGroup& g = t.groups[t.group_count++];
  g.segment = segment;
  g.count = 0;
  return &g;
}

}  // namespace

Msg Distribute(Build build, const SegmentList& list, std::span<const uint8_t> table, RelocTables& t,
               uint16_t& full_segment) {
  for (size_t at = 0; at + 4 <= table.size(); at += 4) {
    const RelocEntry e{pc::abi::Get16(table, at), pc::abi::Get16(table, at + 2)};
    if (list.Contains(e.segment)) {
      if (build == Build::Ignore) continue;
      if (t.base_count == kMaxBase) return Msg::TooManyInBase;
      t.base[t.base_count++] = e;
      continue;
    }
    SegmentGroup* g = FindOrOpenGroup(t, e.segment);
    if (!g) return Msg::TooManySegments;
    // Tested before storing, so the 2001st offset of a segment is refused and its segment
    // reported.
    if (g->count == kMaxOffsets) {
      full_segment = g->segment;
      return Msg::TooManyInSegment;
    }
    g->offsets[g->count++] = e.offset;
    ++t.copied;
  }
  return Msg::None;
}

}  // namespace reloc
