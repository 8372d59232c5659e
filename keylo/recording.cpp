// The Begin macro and End macro hot-key pop-ups, and the choice of a
// trigger key that Begin macro shares with the screen reader.
//
// Recording spans the two pop-ups: Begin macro leaves the engine recording
// and RecordTrigger set; the keyboard hook appends every key a program
// reads until End macro stops it, asks for a name and stores the keys.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

namespace {
constexpr uint16_t kSavedMs = 500, kNotActivatedMs = 1000;

bool Printable(KeyCode key) {
  const uint8_t c = uint8_t(key);
  return c >= 0x20 && c <= 0x7E;
}
}  // namespace

bool ChooseTrigger(Keylo& k, std::string_view title, KeyCode& trigger) {
  k.KeepMessageBox = true;
  trigger = k.AskKey(title, "Press key to define");
  if (Printable(trigger) && !k.ConfirmYesNo(title, "Are you sure you want to redefine this key?", 'N'))
    return false;
  if (k.engine->FindMacro(trigger) != 0 && !k.ConfirmYesNo(title, "Already a macro key. Redefine?", 'N'))
    return false;
  return true;
}

void BeginMacroPopup(Keylo& k) {
  if (k.PopupActive || k.engine->Recording) return;
  k.PopupActive = true;
  k.scr->RefreshScreenState();
  k.ChooseColours();
  if (!k.ScreenSuitable()) {
    k.PopupActive = false;
    k.Beep();
    return;
  }
  uint16_t position = 0, shape = 0;
  k.scr->SaveCursor(position, shape);
  k.scr->HideCursor();
  KeyCode trigger = 0;
  const bool accepted = ChooseTrigger(k, " Record macro ", trigger);
  k.m.mem().WriteKeyList(k.engine->RecordBuffer, {});
  if (accepted) {
    // The key has no macro while it is recorded: pressed meanwhile, it
    // types itself.
    k.engine->DeleteMacro(trigger);
    k.RecordTrigger = trigger;
    k.engine->StartRecording();
  } else {
    k.ShowBriefly("Macro recording not activated...", kNotActivatedMs);
  }
  k.KeepMessageBox = false;
  k.CloseMessageBox();
  k.scr->RestoreCursor(position, shape);
  k.ScreenSaved = false;
  k.PopupActive = false;
}

void ReportMacroStored(Keylo& k, macro::StoreResult result) {
  switch (result) {
    case macro::StoreTableFull:
      k.ShowAndWait("Macro table overflow...");
      break;
    case macro::StoreNoMemory:
      k.ShowAndWait("Insufficient memory...");
      break;
    default:  // an all-blank block (StoreEmpty) counts as saved too
      k.ShowBriefly("Macro saved...", kSavedMs);
      break;
  }
}

void EndMacroPopup(Keylo& k) {
  if (k.PopupActive || !k.engine->Recording) return;
  k.PopupActive = true;
  k.engine->StopRecording();
  k.scr->RefreshScreenState();
  k.ChooseColours();
  if (!k.ScreenSuitable()) {
    k.Beep();
    k.PopupActive = false;
    return;
  }
  uint16_t position = 0, shape = 0;
  k.scr->SaveCursor(position, shape);
  k.scr->HideCursor();
  pc::Memory& mem = k.m.mem();
  const FarPtr buffer = k.engine->RecordBuffer;
  const uint16_t count = mem.Read16(buffer);
  mem.Write16(buffer.Plus(2 * (count + 1)), pc::kNoKey);
  if (count == 0) {
    k.engine->DeleteMacro(k.RecordTrigger);
    k.ShowBriefly("Macro deleted...", kSavedMs);
  } else {
    // Playback stays on here, so a trigger typed into the name expands.
    std::string name;
    k.KeepMessageBox = true;
    k.AskString(" Macro Name ", "", name);
    k.KeepMessageBox = false;
    ReportMacroStored(k, k.engine->StoreMacro(k.RecordTrigger, buffer, name));
  }
  k.scr->RestoreCursor(position, shape);
  k.ScreenSaved = false;
  k.PopupActive = false;
}

}  // namespace keylo
