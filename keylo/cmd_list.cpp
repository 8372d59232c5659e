// The "List" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool ListCommand(Keylo& k) { return k.NotBuiltYet("List"); }

}  // namespace keylo
