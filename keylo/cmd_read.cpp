// The "Read" command of the main menu: a macro file into the table.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool ReadCommand(Keylo& k) {
  ReadMacroFile(k, true, k.LastFileName);
  return false;
}

}  // namespace keylo
