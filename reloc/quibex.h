// One run of the relocation tool: rewrites a DOS executable so that its
// relocation entries, grouped by segment behind the marker "ENDP", become
// the last part of its load image.
#pragma once

#include <string>
#include <vector>

#include "pc/dosapi/file_api.h"
#include "reloc/build.h"

namespace reloc {

// `args` are the command-line arguments without the program name. Returns
// the exit code: 0 after success, 1 after a failure or for an executable
// without relocation entries.
int RunQuibex(Build build, pc::dosapi::FileApi& io, const std::vector<std::string>& args);

// The banner line, without its newline.
std::string_view Banner(Build build);

}  // namespace reloc
