#include "host/dospc_programs.h"

// Each program's library is linked in when the build has it (see dospc.cmake).
#ifdef DOSPC_WITH_SHELL
#include "shell/program.h"
#endif
#ifdef DOSPC_WITH_WINDEMO
#include "windows/program.h"
#endif
#ifdef DOSPC_WITH_QUIBEX
#include "reloc/program.h"
#endif
#ifdef DOSPC_WITH_HLPCOMP
#include "helpc/program.h"
#endif

namespace dospc {

void AddPrograms([[maybe_unused]] pc::dos::ProgramCatalog& catalog) {
#ifdef DOSPC_WITH_SHELL
  shell::AddToCatalog(catalog);
#endif
#ifdef DOSPC_WITH_WINDEMO
  windows::AddToCatalog(catalog);
#endif
#ifdef DOSPC_WITH_QUIBEX
  reloc::AddToCatalog(catalog);
#endif
#ifdef DOSPC_WITH_HLPCOMP
  helpc::AddToCatalog(catalog);
#endif
}

}  // namespace dospc
