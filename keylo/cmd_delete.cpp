// The "Delete" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool DeleteCommand(Keylo& k) { return k.NotBuiltYet("Delete"); }

}  // namespace keylo
