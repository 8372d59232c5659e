// The DOS utility unit: file existence, the search for the program's own
// executable (the name, the program's directory, then PATH), and the I/O
// result through which file routines learn of errors. Inside pop-ups the
// I/O result is the resident manager's PopupIOResult, so a critical error
// counts as a failure too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/program/program.h"
#include "pc/dosapi/dos_file_api.h"

namespace keylo {

using pc::dosapi::DosError;

class DosUtil {
 public:
  // `io_result` is the run-time's one I/O result. The file transfer buffer
  // is taken from the program's heap now, never later.
  DosUtil(pc::dos::ProgramContext& ctx, uint8_t& io_result);

  // The I/O result function; empty: the run-time's own result (taken).
  std::function<uint16_t()> IOResultHook;
  uint16_t IOResult();
  // Records a DOS call's outcome as the I/O result and returns it.
  DosError Record(DosError e);

  bool FileExists(std::string_view name);
  // On success `name` becomes the name under which the file was found.
  bool FindExecutable(std::string& name);

  // File calls through INT 21h on the transfer buffer; pass their results
  // through Record so that IOResult sees them.
  pc::dosapi::DosFileApi files;

 private:
  pc::dos::ProgramContext& ctx_;
  uint8_t& io_result_;
};

}  // namespace keylo
