// The help file reader on arbitrary bytes: loading, names, the map, and
// decoding every topic both into a separate buffer and in place, as the
// help window does, must never read or write outside the buffers.
#include <cstdint>
#include <vector>

#include "helpc/dump.h"
#include "helpc/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  helpc::DumpHelpFile(bytes);
  helpc::HelpFile f;
  if (f.Load(bytes) != helpc::LoadResult::Ok) return 0;
  const helpc::HelpHeader& h = f.Header();
  for (uint32_t t = 1; t <= h.TopicSlots && t <= 512; ++t) {
    const helpc::TopicEntry e = f.Entry(uint16_t(t));
    if (!e.Used() || e.TextOffset > size || e.TextLength > size - e.TextOffset) continue;
    std::vector<uint8_t> buffer(h.LargestTopic);
    if (e.TextLength > buffer.size()) continue;
    std::copy(data + e.TextOffset, data + e.TextOffset + e.TextLength, buffer.end() - e.TextLength);
    size_t n = 0;
    helpc::DecodeTopicInPlace(buffer, e.TextLength, h.Table, n);
  }
  return 0;
}
