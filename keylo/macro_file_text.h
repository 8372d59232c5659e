// Macro files as text, in the key-script notation of the PC model's harness
// (dospc --keys), so that macros can be kept in version control and written
// in an editor:
//
//   ; comment lines and empty lines are skipped
//   trigger: <F1>
//   name: List the directory
//   keys: dir /w<Enter>
//   keys: cls<Enter>
//
// Each "trigger:" starts a macro; "name:" (at most once, optional) and
// "keys:" lines belong to the macro above them; the keys lines of a macro
// join into one script (the line breaks only lay it out). A keystroke is the
// word the BIOS stores for the keys typed: plain text as the US layout types
// it, <Mod+Key> forms, <press Alt><Keypad6><Keypad5><release Alt> for a
// character typed as its code, <Break> for the Ctrl-Break word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keylo/macro_file_format.h"

namespace keylo {

// The script that types `key` on a 101-key keyboard, or empty when no key
// gives this word.
std::string KeyScriptFor(KeyCode key);

// The keystrokes a script types, as the BIOS of a 101-key keyboard stores
// them (locks start off). False with a message when the script is refused.
bool KeysFromScript(std::string_view script, std::vector<KeyCode>& keys, std::string& error);

struct MacroTextResult {
  bool ok = false;
  std::string text;   // ListMacroText: the listing
  std::string error;  // what was refused, with its macro or line number
};

// The listing of these records; refused when a key has no script or a name
// holds a line break.
MacroTextResult ListMacroText(const std::vector<MacroFileRecord>& records);

// The records of a listing, in its order; refused (error) on an unknown
// line, a bad script, a trigger that is not exactly one key, a macro with no
// keys or over the limits of the file.
bool BuildMacroText(std::string_view text, std::vector<MacroFileRecord>& records, std::string& error);

}  // namespace keylo
