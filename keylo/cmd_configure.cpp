// The "Configure" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool ConfigureCommand(Keylo& k) { return k.NotBuiltYet("Configure"); }

}  // namespace keylo
