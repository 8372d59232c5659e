// The native programs dospc's PC can start: every deliverable and the
// command interpreter, each added to the PC's program catalog.
#pragma once

#include "pc/program/program_catalog.h"

namespace dospc {

void AddPrograms(pc::dos::ProgramCatalog& catalog);

}  // namespace dospc
