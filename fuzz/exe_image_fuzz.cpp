// DOS's executable image reader on arbitrary bytes, read both as an EXE and
// as a COM name: an accepted image's load module and every relocation lie
// inside the file, and the binding record's name inside the file's end.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pc/program/exe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  for (bool exe_name : {true, false}) {
    pc::dos::LoadImage img;
    if (pc::dos::ParseImage(file, exe_name, img) != pc::dos::DosError::None) continue;
    if (uint64_t(img.module_offset) + img.module_bytes > size) std::abort();
    for (const auto& r : img.relocs)
      if (uint32_t(r.segment) * 16 + r.offset + 2 > img.module_bytes) std::abort();
    if (img.binding && img.binding->size() > size) std::abort();
  }
  return 0;
}
