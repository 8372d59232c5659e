// The "Delete" command of the main menu: all macros, after two questions,
// or the macro of one key.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

namespace {
constexpr KeyCode kCancelKey = 0x0300;  // Ctrl-2, shown as ^@
constexpr uint16_t kNoteMs = 1000;
constexpr char kTitle[] = " Delete Macros ";
}  // namespace

bool DeleteCommand(Keylo& k) {
  if (k.engine->CountMacros() == 0) {
    k.ShowBriefly("No macros defined...", kNoteMs);
    return false;
  }
  k.KeepMessageBox = true;
  if (k.ConfirmYesNo(kTitle, "Delete all macros?", 'N')) {
    const bool sure = k.ConfirmYesNo("", "Are you sure?", 0);
    k.KeepMessageBox = false;
    if (sure) {
      k.engine->DeleteAllMacros();
      k.ShowBriefly("All macros deleted...", kNoteMs);
    } else {
      k.ShowBriefly("No macros deleted...", kNoteMs);
    }
    return false;
  }
  const KeyCode key = k.AskKey(kTitle, "Macro to delete (^@ aborts)");
  k.KeepMessageBox = false;
  if (key == kCancelKey) {
    k.ShowBriefly("No macros deleted...", kNoteMs);
  } else if (k.engine->DeleteMacro(key)) {
    k.ShowBriefly("Macro deleted...", kNoteMs);
  } else {
    k.ShowBriefly("Macro not found...", kNoteMs);
  }
  return false;
}

}  // namespace keylo
