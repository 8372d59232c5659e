// The help compiler program: HLPCOMP [/Q] InFile [OutFile]. It talks to the
// world only through the DOS file API, so the DOS program and the host tool
// run this same code and write the same files. Returns the exit code.
#pragma once

#include <string>
#include <vector>

#include "helpc/task_runner.h"
#include "pc/dosapi/file_api.h"

namespace helpc {

// The least source a piece of a pass gets when the passes run in pieces.
inline constexpr size_t kMinPieceBytes = 64 * 1024;

// With a runner (the host tool), both passes run in pieces of the source
// held in memory, on the runner's threads; the files, messages and exit
// code are those of a run line by line, which is what a run without a
// runner (the DOS program) is.
int RunHlpcomp(pc::dosapi::FileApi& io, std::vector<std::string> args, TaskRunner* runner = nullptr,
               size_t min_piece_bytes = kMinPieceBytes);

}  // namespace helpc
