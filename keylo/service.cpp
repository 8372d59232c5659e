// The service entry through which a second start (or any program) asks the
// resident copy for something: requests 0-7 in AH, results in AL, every
// other register given back as it came.
#include "keylo/commands.h"
#include "keylo/keylo.h"
#include "macro/key_text.h"
#include "resident/dos_calls.h"

namespace keylo {

FarPtr Keylo::TextToKeyList(std::string_view text) {
  std::vector<KeyCode> keys;
  for (char c : text) keys.push_back(macro::CharToKey(uint8_t(c)));
  m.mem().WriteKeyList(macro_editor->WorkList, keys);
  return macro_editor->WorkList;
}

pc::Exit Keylo::ServiceEntry(Regs& r) {
  m.Sti();
  manager->popups.DisablePopups();
  pc::Memory& mem = m.mem();
  if (!PopupActive) {
    switch (r.ah()) {
      case 0: {  // load a macro file
        runtime->StartupVectors[0x24] = resident::GetVector(m, 0x24);
        crit->InstallCriticalErrorHandler();
        scr->RefreshScreenState();
        ChooseColours();
        uint16_t position = 0, shape = 0;
        scr->SaveCursor(position, shape);
        std::string name = mem.ReadPString(FarPtr{r.ds, r.dx});
        ReadMacroFile(*this, false, name);
        scr->RestoreCursor(position, shape);
        ScreenSaved = false;
        crit->RestoreCriticalErrorHandler(true);
        break;
      }
      case 1:  // play a macro
        engine->PlayMacro(r.bx);
        break;
      case 2:  // play a key list, in place
        engine->PlayKeyList(FarPtr{r.ds, r.dx});
        break;
      case 3:  // suspend playback
        r.set_al(engine->PlaybackEnabled ? 1 : 0);
        engine->PlaybackEnabled = false;
        break;
      case 4:  // set playback
        engine->PlaybackEnabled = r.al() != 0;
        break;
      case 5:  // is there a macro for this key
        r.set_al(engine->MacroKeysOf(r.bx).IsNull() ? 0 : 1);
        break;
      case 6: {  // define a macro from a text
        const std::string text = mem.ReadPString(FarPtr{r.ds, r.dx});
        const std::string name = mem.ReadPString(FarPtr{r.es, r.di});
        r.set_al(engine->StoreMacro(r.bx, TextToKeyList(text), name));
        break;
      }
      case 7: {  // unload, with this program's PSP current
        const uint16_t caller_psp = resident::GetPsp(m);
        resident::SetPsp(m, ctx.psp);
        const bool unloaded = manager->Unload();
        if (unloaded) remap->RestoreRemapHooks();
        r.set_al(unloaded ? 1 : 0);
        resident::SetPsp(m, caller_psp);
        break;
      }
      default:
        break;
    }
  }
  manager->popups.EnablePopups();
  return pc::Exit::Iret();
}

}  // namespace keylo
