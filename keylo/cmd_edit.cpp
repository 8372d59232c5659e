// The "Edit" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool EditCommand(Keylo& k) { return k.NotBuiltYet("Edit"); }

}  // namespace keylo
