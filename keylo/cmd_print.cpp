// The "Print" command of the main menu: a file handed to the DOS print
// spooler, which prints it in the background.
#include "keylo/commands.h"
#include "keylo/keylo.h"

namespace keylo {

namespace {
constexpr uint16_t kDos3 = 0x0300;

// The spooler's answers that mean the file will not be printed: file or
// path not found, too many open files, access denied, queue full, spooler
// busy, name too long, invalid drive.
bool Refused(uint8_t code) {
  switch (code) {
    case 2: case 3: case 4: case 5: case 8: case 9: case 12: case 15: return true;
    default: return false;
  }
}
}  // namespace

bool PrintCommand(Keylo& k) {
  if (!k.dos->PrintSpoolerInstalled()) {
    k.ShowAndWait(k.dos->DosVersionWord() < kDos3 ? "DOS 3.0 or higher is required" : "PRINT.COM not installed");
    return false;
  }
  if (k.AskString(" Print File ", "File to print: ", k.LastFileName) || k.LastFileName.empty()) return false;
  if (Refused(k.dos->SubmitToPrintSpooler(k.LastFileName))) k.ShowAndWait("Unable to print the file");
  return false;
}

}  // namespace keylo
