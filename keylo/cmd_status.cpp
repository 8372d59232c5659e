// The "Status" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool StatusCommand(Keylo& k) { return k.NotBuiltYet("Status"); }

}  // namespace keylo
