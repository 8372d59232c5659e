// Counted writes and chunked range copies over the DOS file calls, each
// turning a DOS error or a short count into the tool's message number.
#pragma once

#include <cstdint>
#include <span>

#include "pc/dosapi/file_api.h"
#include "reloc/messages.h"

namespace reloc {

// Writes all of `bytes` (error: 8; fewer bytes written: 9).
Msg WriteCounted(pc::dosapi::FileApi& io, pc::dosapi::Handle out, std::span<const uint8_t> bytes);

// Writes one little-endian word with the count test.
Msg WriteWord(pc::dosapi::FileApi& io, pc::dosapi::Handle out, uint16_t word);

// Copies `length` input bytes from file offset `start` to the output's
// current position in chunks of at most the buffer's size: seek (5), read
// (nothing or an error: 6; short: 7), write (8, 9). A length of zero or
// less copies nothing.
Msg CopyRange(pc::dosapi::FileApi& io, pc::dosapi::Handle in, pc::dosapi::Handle out, int32_t start,
              int32_t length, std::span<uint8_t> buffer);

}  // namespace reloc
