// The archive reader on arbitrary bytes: every member it accepts lies inside
// the input, every unpack ends (with its original size on success), and a
// member name is either refused or made only of plain components.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "helpkit/archive.h"
#include "helpkit/member_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const size_t start = helpkit::ArchiveStart(file);
  const auto archive = file.subspan(start);
  helpkit::ArchiveReader r(archive);
  helpkit::Member m;
  std::vector<uint8_t> out;
  while (r.Next(m)) {
    if (m.data_offset + m.header.packed_size > archive.size()) std::abort();
    // Bound the work: a header may claim gigabytes from a few bytes.
    if (m.header.original_size > (1u << 22)) continue;
    if (helpkit::Unpack(archive, m, out) == helpkit::UnpackResult::Ok && out.size() != m.header.original_size)
      std::abort();
    if (const auto parts = helpkit::SafeMemberPath(m.header.name)) {
      for (const auto& p : *parts)
        if (p.empty() || p == "." || p == ".." || p.find_first_of("/\\:") != std::string::npos) std::abort();
    }
  }
  return 0;
}
