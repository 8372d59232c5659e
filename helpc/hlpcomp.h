// The help compiler program: HLPCOMP [/Q] InFile [OutFile]. It talks to the
// world only through the DOS file API, so the DOS program and the host tool
// run this same code and write the same files. Returns the exit code.
#pragma once

#include <string>
#include <vector>

#include "pc/dosapi/file_api.h"

namespace helpc {

int RunHlpcomp(pc::dosapi::FileApi& io, std::vector<std::string> args);

}  // namespace helpc
