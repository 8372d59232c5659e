// The "Unload" command of the main menu.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

bool UnloadCommand(Keylo& k) {
  k.KeepMessageBox = true;
  const bool yes = k.ConfirmYesNo("", "Are you sure you want to unload KEYLO?", 'N');
  k.KeepMessageBox = false;
  if (!yes) {
    k.CloseMessageBox();
    return false;
  }
  // The manager must agree before the remap hooks are taken out: a refusal leaves them in place,
  // and false keeps the menu open.
  if (!k.manager->Unload()) {
    k.ShowAndWait("Not safe to unload KEYLO right now");
    return false;
  }
  k.remap->RestoreRemapHooks();
  k.ShowBriefly("Unloading KEYLO...", 2000);
  return true;
}

}  // namespace keylo
