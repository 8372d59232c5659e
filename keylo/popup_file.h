// File calls as the commands make them inside a pop-up: each call's DOS
// result recorded as the I/O result, and a call failed when DOS refused it
// or a critical error was reported on the way (both results are taken, so
// nothing is left pending for the next call).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/core/far_ptr.h"
#include "pc/dosapi/file_api.h"

namespace keylo {

class Keylo;

class PopupFile {
 public:
  using DosError = pc::dosapi::DosError;
  using Handle = pc::dosapi::Handle;

  explicit PopupFile(Keylo& k) : k_(k) {}

  bool Failed(DosError e);
  // True when the whole buffer was read or written.
  bool Read(Handle h, std::span<uint8_t> buf);
  bool Write(Handle h, std::span<const uint8_t> buf);
  // Reads up to `count` bytes straight into PC memory at `to` (one DOS
  // call); false on a failure, `got` the bytes read.
  bool ReadInto(Handle h, pc::FarPtr to, uint16_t count, uint16_t& got);
  // False when closing failed.
  bool Close(Handle h);

 private:
  Keylo& k_;
};

}  // namespace keylo
