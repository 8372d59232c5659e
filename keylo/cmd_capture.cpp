// The "cApture" command of the main menu: the screen that lay under the
// pop-up, written to a text file as one line of 80 characters per row.
#include <vector>

#include "keylo/commands.h"
#include "keylo/keylo.h"
#include "keylo/popup_file.h"

namespace keylo {

namespace {
constexpr uint16_t kColumns = 80;

// Writes the rows of the pop-up's screen save; stops at the first failure.
bool WriteRows(Keylo& k, PopupFile& io, pc::dosapi::Handle h) {
  const uint16_t rows = std::min<uint16_t>(k.MaxRows, k.scr->state.Rows);
  std::vector<uint8_t> line(kColumns + 2);
  for (uint16_t row = 0; row < rows; ++row) {
    const std::vector<uint8_t> cells =
        k.m.mem().ReadBytes(k.PopupScreenSave.Plus(uint16_t(row * kScreenSaveRowBytes)), kScreenSaveRowBytes);
    for (uint16_t c = 0; c < kColumns; ++c) line[c] = cells[size_t(2) * c];
    line[kColumns] = 0x0D;
    line[kColumns + 1] = 0x0A;
    if (!io.Write(h, line)) return false;
  }
  return true;
}
}  // namespace

bool CaptureCommand(Keylo& k) {
  PopupFile io(k);
  for (;;) {
    if (k.AskString(" Capture Screen ", "File to write: ", k.LastFileName) || k.LastFileName.empty()) return false;
    pc::dosapi::Handle h = 0;
    bool failed = io.Failed(k.dos->Record(k.dos->files.Create(k.LastFileName, h)));
    if (!failed && k.dos->IsConsoleHandle(h)) {
      k.ShowAndWait("Cannot write screen contents to console");
      io.Close(h);
      continue;
    }
    if (!failed) {
      failed = !WriteRows(k, io, h);
      failed = !io.Close(h) || failed;
    }
    if (failed) k.ShowAndWait("Error writing file.");
    return false;
  }
}

}  // namespace keylo
