// The relocation tool on arbitrary executables with arbitrary arguments and
// one failing file call. Byte 0: bit 0 the keep build, bit 1 the host
// tools' conventions, bits 2-4 the number of segment arguments; byte 1: the
// file call that fails (0: none) and byte 2 how many such calls succeed
// first, bit 2 whether it fails with an error (else it comes up one byte
// short), bits 3-4 the file it is on; then two bytes per segment argument;
// the rest is PROG.EXE.
// A run ends with exit code 0 or 1. A failed run leaves the input as it was
// (the DOS program may have renamed it to the backup name just before the
// last rename failed; a host tool takes that back too); a successful run
// keeps the input as the backup and ends the new load image with a block
// marked "ENDP" whose length word fits, followed by the input's own tail.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reloc/exe_header.h"
#include "reloc/quibex.h"
#include "pc/tests/mem_file_api.h"

namespace {

using pc::dosapi::testing::MemFileApi;
using Bytes = MemFileApi::Bytes;

void Check(bool ok) {
  if (!ok) std::abort();
}

int32_t Image(const Bytes& file) {
  std::array<uint8_t, reloc::kExeHeaderSize> head{};
  std::copy_n(file.begin(), head.size(), head.begin());
  return reloc::ImageSize(reloc::DecodeHeader(head));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool keep = data[0] & 1, host = data[0] & 2;
  const size_t listed = (data[0] >> 2) & 7;
  if (size < 3 + 2 * listed) return 0;
  MemFileApi io;
  io.host = host;
  const auto op = MemFileApi::Op(data[1] % 9);
  if (op != MemFileApi::Op::None) {
    io.fault.op = op;
    static constexpr const char* kNames[] = {"PROG.EXE", "PROG.EX$", "PROG.BAK", "PROG.EX$"};
    io.fault.name = kNames[(data[2] >> 3) & 3];
    io.fault.skip = data[2] & 3;
    io.fault.error = (data[2] & 4) ? pc::dosapi::DosError::DiskFull : pc::dosapi::DosError::None;
    io.fault.short_by = 1;
  }
  std::vector<std::string> args = {"prog"};
  for (size_t i = 0; i < listed; ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "%X", unsigned(data[3 + 2 * i] | (data[4 + 2 * i] << 8)));
    args.push_back(word);
  }
  const Bytes input(data + 3 + 2 * listed, data + size);
  io.Put("PROG.EXE", input);
  const int code = reloc::RunQuibex(keep ? reloc::Build::Keep : reloc::Build::Ignore, io, args);
  Check(code == 0 || code == 1);
  Check(io.open_handles() == 0);
  if (code == 1) {
    if (io.Has("PROG.EXE")) Check(io.Get("PROG.EXE") == input);
    else Check(!host && io.Has("PROG.BAK") && io.Get("PROG.BAK") == input);
    if (host) Check(io.files.size() == 1);
    return 0;
  }
  Check(io.Get("PROG.BAK") == input);
  const Bytes& out = io.Get("PROG.EXE");
  Check(out.size() >= reloc::kExeHeaderSize);
  const int32_t old_image = Image(input), new_image = Image(out);
  // A header whose image ends inside its own fixed fields is not guarded
  // against beyond the read and copy failures.
  if (old_image < int32_t(reloc::kExeHeaderSize)) return 0;
  Check(new_image >= 8 && size_t(new_image) <= out.size());
  // The input's tail behind its image follows the new image unchanged.
  Check(out.size() - size_t(new_image) == input.size() - size_t(old_image));
  Check(std::equal(input.begin() + old_image, input.end(), out.begin() + new_image));
  // The block ends the new image: "ENDP", then its length word L, L + 6 bytes in all.
  bool found = false;
  for (int32_t at = new_image - 8; at >= 0 && at >= new_image - 8 - 2 * 4096 - 4 * 16; --at) {
    if (out[size_t(at)] == 'E' && out[size_t(at) + 1] == 'N' && out[size_t(at) + 2] == 'D' &&
        out[size_t(at) + 3] == 'P' && (out[size_t(at) + 4] | (out[size_t(at) + 5] << 8)) + 6 == new_image - at) {
      found = true;
      break;
    }
  }
  Check(found);
  return 0;
}
