/*
 * Moves bytes to the output file and stops at the first failure, returning its message number.
 * CopyRange sends each chunk it reads through WriteCounted, so both share one count test.
 */
#include "reloc/file_io.h"

#include <algorithm>
#include <array>

namespace reloc {

using pc::dosapi::DosError;

Msg WriteCounted(pc::dosapi::FileApi& io, pc::dosapi::Handle out, std::span<const uint8_t> bytes) {
  // DOS takes a write of zero bytes as a request to set the file's length to the current position.
  if (bytes.empty()) return Msg::None;
  uint16_t put = 0;
  if (io.Write(out, bytes, put) != DosError::None) return Msg::OutputWrite;
  return put == bytes.size() ? Msg::None : Msg::OutputWriteCount;
}

Msg WriteWord(pc::dosapi::FileApi& io, pc::dosapi::Handle out, uint16_t word) {
  const std::array<uint8_t, 2> b = {uint8_t(word), uint8_t(word >> 8)};
  return WriteCounted(io, out, b);
}

Msg CopyRange(pc::dosapi::FileApi& io, pc::dosapi::Handle in, pc::dosapi::Handle out, int32_t start,
              int32_t length, std::span<uint8_t> buffer) {
  uint32_t pos = 0;
  if (io.Seek(in, start, pc::dosapi::SeekFrom::Start, pos) != DosError::None) return Msg::Seek;
  while (length > 0) {
    // The buffer must hold 1 to 65535 bytes, because the chunk is a 16-bit count.
    const auto chunk = uint16_t(std::min<int32_t>(int32_t(buffer.size()), length));
    uint16_t got = 0;
    if (io.Read(in, buffer.first(chunk), got) != DosError::None || got == 0) return Msg::InputRead;
    if (got != chunk) return Msg::InputReadCount;
    if (const Msg m = WriteCounted(io, out, buffer.first(got)); m != Msg::None) return m;
    length -= got;
  }
  return Msg::None;
}

}  // namespace reloc
