// COMMAND.COM: the command interpreter as a native program.
#pragma once

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"

namespace shell {

inline constexpr const char* kProgramName = "COMMAND";

class CommandProgram : public pc::dos::NativeProgram {
 public:
  // Without arguments: the prompt until EXIT. "/C command": that command only.
  int Main(pc::dos::ProgramContext& ctx) override;
};

void AddToCatalog(pc::dos::ProgramCatalog& catalog);

}  // namespace shell
