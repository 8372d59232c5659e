// The "cApture" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool CaptureCommand(Keylo& k) { return k.NotBuiltYet("cApture"); }

}  // namespace keylo
