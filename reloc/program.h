// QUIBEX.EXE and QUIBEX-K.EXE in the PC model: both builds of the tool as
// native DOS programs, reading their command tail and working through
// INT 21h on the PC's drives.
#pragma once

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"
#include "reloc/build.h"

namespace reloc {

// Catalog names, which the drive executables are bound to.
inline constexpr const char* kQuibexProgram = "QUIBEX";
inline constexpr const char* kQuibexKeepProgram = "QUIBEX-K";

class QuibexProgram : public pc::dos::NativeProgram {
 public:
  explicit QuibexProgram(Build build) : build_(build) {}
  int Main(pc::dos::ProgramContext& ctx) override;

 private:
  Build build_;
};

// Paragraphs the program needs beyond its image: the file transfer buffer.
inline constexpr uint16_t kQuibexExtraParagraphs = 1040;

// Adds both builds to a PC's program catalog.
void AddToCatalog(pc::dos::ProgramCatalog& catalog);

}  // namespace reloc
