// The Begin macro and End macro hot-key pop-ups.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

void BeginMacroPopup(Keylo& k) { k.NotBuiltPopup("Begin macro"); }
void EndMacroPopup(Keylo& k) { k.NotBuiltPopup("End macro"); }

}  // namespace keylo
