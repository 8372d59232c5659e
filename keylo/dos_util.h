// The DOS utility unit: file existence, the search for the program's own
// executable (the name, the program's directory, then PATH), the DOS
// version, the print spooler, whether a handle is the console, and the I/O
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

  // Major version x 256 + minor version.
  uint16_t DosVersionWord();
  // From DOS 3.0, whether the print spooler answers its installation check.
  bool PrintSpoolerInstalled();
  // Hands a file to the print spooler: the name trimmed, completed to a full
  // path and cut to 64 characters. 0 on success, 2 for a name that is empty
  // once trimmed, otherwise the spooler's error code.
  uint8_t SubmitToPrintSpooler(std::string_view name);
  // Whether the handle is the console (a character device that is console
  // input or output).
  bool IsConsoleHandle(pc::dosapi::Handle h);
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
