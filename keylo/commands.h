// The commands behind the main menu and the hot-key pop-ups, each in a file
// of its own (cmd_*.cpp, recording.cpp, screen_reader.cpp, macro_file.cpp).
//
// A menu command runs inside the main menu's pop-up with the screen saved
// in PopupScreenSave, the menu bar on rows 1-3 and playback off; it talks
// to the user through the message-box routines of Keylo and puts back what
// it drew below the bar. It returns true only when the menu is to close
// (the program is being unloaded).
#pragma once

#include <string>
#include <string_view>

#include "macro/macro_table.h"
#include "pc/core/memory.h"

namespace keylo {

class Keylo;

bool EditCommand(Keylo& k);
bool DeleteCommand(Keylo& k);
bool ReadCommand(Keylo& k);
bool WriteCommand(Keylo& k);
bool ListCommand(Keylo& k);
bool StatusCommand(Keylo& k);
bool ConfigureCommand(Keylo& k);
bool UnloadCommand(Keylo& k);
bool CaptureCommand(Keylo& k);
bool PrintCommand(Keylo& k);

// The hot-key pop-ups besides the main menu.
void BeginMacroPopup(Keylo& k);
void EndMacroPopup(Keylo& k);
void ScreenReaderPopup(Keylo& k);
// Asks for the key a new macro goes on ("Press key to define") and the
// questions about redefining it; true when the key is accepted. The box
// stays up (KeepMessageBox) for the caller to close.
bool ChooseTrigger(Keylo& k, std::string_view title, pc::KeyCode& trigger);
// Tells how storing a new macro went: the table or the memory full, each
// waiting for a key, or saved (an empty macro counts as saved) for a moment.
void ReportMacroStored(Keylo& k, macro::StoreResult result);

// Loads the macros of a file into the table; `interactive` asks for the
// name (starting from `name`) and reports through the message box.
void ReadMacroFile(Keylo& k, bool interactive, std::string& name);
void WriteMacroFile(Keylo& k);

}  // namespace keylo
