// The block appended behind the load image: "ENDP", the length word L,
// the record count S, then per group its segment, its count and its
// offsets.
#pragma once

#include <cstdint>

#include "pc/dosapi/file_api.h"
#include "reloc/messages.h"
#include "reloc/reloc_tables.h"

namespace reloc {

inline constexpr uint8_t kBlockMarker[4] = {'E', 'N', 'D', 'P'};

// L: the bytes that follow the length word, 2 + 4 * S + 2 * N.
uint16_t BlockLength(const RelocTables& t);

// The whole block, L + 6 bytes.
int32_t AppendedLength(const RelocTables& t);

// Writes the block field by field with the count test.
Msg WriteBlock(pc::dosapi::FileApi& io, pc::dosapi::Handle out, const RelocTables& t);

}  // namespace reloc
