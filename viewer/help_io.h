// The DOS file calls of the help window (INT 21h on the running program's
// stack): the help file stays open, and reads go straight into buffers of
// the program's own memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/core/machine.h"

namespace viewer {

// DOS error codes the help window reports as they come.
inline constexpr uint8_t kFileNotFound = 0x02;
inline constexpr uint8_t kPathNotFound = 0x03;

class HelpFileIo {
 public:
  explicit HelpFileIo(pc::Machine& m) : m_(m) {}

  uint8_t DosMajor();
  // Opens read-only (denying others write access under DOS 3 and later);
  // the zero-terminated name is put at `name_buffer` (128 bytes).
  uint8_t Open(std::string_view name, pc::FarPtr name_buffer, uint16_t& handle);
  // Tries the name as given, then in each directory of the PATH variable.
  uint8_t OpenOnPath(std::string_view name, pc::FarPtr name_buffer, uint16_t& handle);
  void Close(uint16_t handle);
  uint8_t Size(uint16_t handle, uint32_t& size);
  // Reads `bytes` bytes at `offset` into `to`; `got` is how many came.
  uint8_t ReadAt(uint16_t handle, uint32_t offset, uint16_t bytes, pc::FarPtr to, uint16_t& got);

 private:
  pc::Regs Call(pc::Regs q);
  uint16_t Psp();

  pc::Machine& m_;
};

}  // namespace viewer
