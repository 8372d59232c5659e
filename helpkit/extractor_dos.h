// The DOS calls of the self-extractor that the file API does not have: one
// key without echo, a file's date and time, a new directory, the
// environment's COMSPEC, and EXEC. Strings pass through a small buffer in
// the program's own memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/program/program.h"

namespace helpkit {

class ExtractorDos {
 public:
  explicit ExtractorDos(pc::dos::ProgramContext& ctx);

  uint8_t ReadKey();                                                  // 08h
  bool SetFileTime(uint16_t handle, uint16_t time, uint16_t date);    // 5701h
  // 39h; a folder that exists already counts as made.
  bool MakeDir(std::string_view name);
  std::optional<std::string> Environment(std::string_view name) const;
  // 4Ah: gives back the memory above what the program has taken, so that a
  // child started by Exec gets it.
  void ShrinkToHeap();
  // 4B00h: runs `path` with `tail`; the DOS error (0 = started and ended).
  uint8_t Exec(std::string_view path, std::string_view tail);

 private:
  pc::Regs Call(pc::Regs q);

  pc::dos::ProgramContext& ctx_;
  pc::FarPtr buffer_;
};

}  // namespace helpkit
