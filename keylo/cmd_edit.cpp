// The "Edit" command of the main menu: a key's macro in the macro editor,
// or a new one from nothing. A changed name alone is stored too.
#include <algorithm>
#include <string>

#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

namespace {
constexpr KeyCode kCancelKey = 0x0300;  // Ctrl-2, shown as ^@
constexpr uint8_t kEditTop = 4;
constexpr uint16_t kNoteMs = 1000;

bool Printable(KeyCode key) {
  const uint8_t c = uint8_t(key);
  return c >= 0x20 && c <= 0x7E;
}
}  // namespace

bool EditCommand(Keylo& k) {
  k.KeepMessageBox = true;
  const KeyCode trigger = k.AskKey(" Edit Macro ", "Macro to edit (^@ to cancel)");
  k.KeepMessageBox = false;
  if (trigger == kCancelKey) {
    k.CloseMessageBox();
    return false;
  }
  const uint16_t slot = k.engine->FindMacro(trigger);
  FarPtr list = k.engine->MacroKeysOf(trigger);
  if (slot == 0) {
    if (Printable(trigger) && !k.ConfirmYesNo("", "Are you sure you want to redefine this key?", 'N')) return false;
    // An empty list to start from: the work list with no keys.
    list = k.macro_editor->WorkList;
    k.m.mem().WriteKeyList(list, {});
  }
  const FarPtr old_name_at = slot == 0 ? FarPtr{} : k.engine->MacroNameOf(slot);
  const std::string old_name = old_name_at.IsNull() ? std::string() : k.m.mem().ReadPString(old_name_at);
  std::string name = old_name;
  if (k.AskString(" Macro Name ", "", name)) return false;

  const uint8_t bottom = uint8_t(std::min<uint16_t>(k.MaxRows, k.scr->state.Rows));
  const macro::EditResult r =
      k.macro_editor->EditKeyList(trigger, list, 1, kEditTop, 80, bottom, k.TextAttr, k.AccentAttr);
  const bool modified = r.modified || name != old_name;
  k.scr->RestoreRect(1, kEditTop, 80, bottom, false, k.BoxRestore[2]);

  const bool empty = k.m.mem().Read16(r.list) == 0;
  if (slot != 0 && empty) {
    k.engine->DeleteMacro(trigger);
    k.ShowBriefly("Macro deleted...", kNoteMs);
  } else if (modified) {
    const macro::StoreResult s = k.engine->StoreMacro(trigger, r.list, name);
    if (s == macro::StoreTableFull || s == macro::StoreNoMemory) k.ShowAndWait("Insufficient memory...");
  }
  return false;
}

}  // namespace keylo
