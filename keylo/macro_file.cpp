// Macro files: ReadMacroFile and WriteMacroFile.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

void ReadMacroFile(Keylo& k, bool interactive, std::string&) {
  if (interactive) k.NotBuiltYet("Read");
}

void WriteMacroFile(Keylo& k) { k.NotBuiltYet("Write"); }

}  // namespace keylo
