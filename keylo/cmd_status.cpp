// The "Status" command of the main menu: how many macros, how much room.
#include <string>

#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool StatusCommand(Keylo& k) {
  k.ShowAndWait(std::to_string(k.engine->CountMacros()) + " macro(s) defined, " +
                std::to_string(k.ctx.heap.TotalFree()) + " bytes available");
  return false;
}

}  // namespace keylo
