// The screen reader hot-key pop-up.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

void ScreenReaderPopup(Keylo& k) { k.NotBuiltPopup("Screen reader"); }

}  // namespace keylo
