// The "Print" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool PrintCommand(Keylo& k) { return k.NotBuiltYet("Print"); }

}  // namespace keylo
