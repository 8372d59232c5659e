// HLPCOMP.EXE in the PC model: the help compiler as a native DOS program,
// reading its command tail and working through INT 21h on the PC's drives.
#pragma once

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"

namespace helpc {

inline constexpr const char* kHlpcompProgram = "HLPCOMP";
// Paragraphs the program needs beyond its image: the file transfer buffer.
inline constexpr uint16_t kHlpcompExtraParagraphs = 0x120;

class HlpcompProgram : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

void AddToCatalog(pc::dos::ProgramCatalog& catalog);

}  // namespace helpc
