// WINDEMO as a native DOS program: the screen unit started on the PC model,
// the window demonstration run over it.
#pragma once

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"

namespace windows {

inline constexpr char kWinDemoProgramName[] = "WINDEMO";

class WinDemoProgram : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

void AddToCatalog(pc::dos::ProgramCatalog& catalog);

}  // namespace windows
