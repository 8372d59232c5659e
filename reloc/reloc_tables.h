// The tool's fixed working tables and the distribution of relocation
// entries into them. Every table has its final size from the start; a run
// that needs more than a table holds is refused, never grown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "reloc/build.h"
#include "reloc/messages.h"

namespace reloc {

inline constexpr size_t kMaxListed = 16;     // segment values on the command line
inline constexpr size_t kMaxGroups = 16;     // segment groups in the block
inline constexpr size_t kMaxOffsets = 2000;  // offsets in one group
inline constexpr size_t kMaxBase = 2000;     // entries of the keep build's base table
inline constexpr size_t kBufferSize = 16384; // relocation table buffer, also the copy buffer
inline constexpr size_t kMaxEntries = kBufferSize / 4;

// One relocation entry as stored in the relocation table.
struct RelocEntry {
  uint16_t offset;
  uint16_t segment;  // paragraphs from the start of the load module
};
static_assert(sizeof(RelocEntry) == 4);
static_assert(offsetof(RelocEntry, segment) == 2);

// The command line's segments: `IgnoreList` in quibex, `KeepList` in quibex-keep.
struct SegmentList {
  std::array<uint16_t, kMaxListed> values{};
  uint16_t count = 0;

  bool Contains(uint16_t segment) const;
};

// The offsets of one segment, in relocation-table order.
struct SegmentGroup {
  uint16_t segment = 0;
  uint16_t count = 0;
  std::array<uint16_t, kMaxOffsets> offsets{};
};

struct RelocTables {
  std::array<SegmentGroup, kMaxGroups> groups{};  // in order of first occurrence
  uint16_t group_count = 0;
  std::array<RelocEntry, kMaxBase> base{};  // `BaseTable`, keep build only
  uint16_t base_count = 0;
  uint16_t copied = 0;  // entries put into groups
};

// Puts the entries of `table` (4 bytes each, in table order) into the
// groups or, in the keep build, the base table. On Msg::TooManyInSegment
// `full_segment` is the segment whose group was full.
Msg Distribute(Build build, const SegmentList& list, std::span<const uint8_t> table, RelocTables& t,
               uint16_t& full_segment);

}  // namespace reloc
