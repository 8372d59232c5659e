// The "Write" command of the main menu: the table into a macro file.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool WriteCommand(Keylo& k) {
  WriteMacroFile(k);
  return false;
}

}  // namespace keylo
