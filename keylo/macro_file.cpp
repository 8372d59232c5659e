// Macro files: ReadMacroFile and WriteMacroFile, on the DOS utility unit's
// file calls. A record's count and name length are checked against the work
// list and the name field before anything is read into them, and nothing in
// the table changes before the signature has been read and found right.
#include <array>
#include <vector>

#include "keylo/commands.h"
#include "keylo/keylo.h"
#include "keylo/macro_file_format.h"
#include "keylo/popup_file.h"

namespace keylo {

namespace {

using pc::dosapi::DosError;
using pc::dosapi::Handle;
using pc::dosapi::OpenMode;

uint16_t WordAt(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads records until the end of the file; a message on the first that is
// cut short, out of bounds or refused by the table.
void ReadRecords(Keylo& k, PopupFile& io, Handle h) {
  const FarPtr work = k.macro_editor->WorkList;
  std::vector<uint8_t> keys;
  for (;;) {
    std::array<uint8_t, 2> trigger{};
    uint16_t got = 0;
    const DosError e = k.dos->Record(k.dos->files.Read(h, trigger, got));
    if (!io.Failed(e) && got == 0) return;  // the end of the file ends the list
    std::array<uint8_t, 2> count{};
    bool ok = got == 2 && io.Read(h, count);
    const uint16_t n = WordAt(count.data());
    ok = ok && MacroFileCountFits(n);
    keys.assign(size_t(2) * n + 2, 0);
    ok = ok && io.Read(h, keys) && WordAt(keys.data() + 2 * n) == kMacroFileListEnd;
    uint8_t length = 0;
    ok = ok && io.Read(h, {&length, 1}) && MacroFileNameFits(length);
    std::string name(ok ? length : 0, '\0');
    ok = ok && (length == 0 || io.Read(h, {reinterpret_cast<uint8_t*>(name.data()), name.size()}));
    if (!ok) {
      k.ShowAndWait("Error reading from macro file");
      return;
    }
    k.m.mem().Write16(work, n);
    k.m.mem().WriteBytes(work.Plus(2), keys);
    if (k.engine->StoreMacro(WordAt(trigger.data()), work, name) != macro::StoreOk) {
      k.ShowAndWait("Macro table overflow...");
      return;
    }
  }
}

}  // namespace

void ReadMacroFile(Keylo& k, bool interactive, std::string& name) {
  bool replace = true;
  if (interactive && k.engine->CountMacros() > 0) {
    k.KeepMessageBox = true;
    replace = k.ConfirmYesNo("", "Overwrite existing macros?", 'N');
    k.KeepMessageBox = false;
  }
  if (interactive && k.AskString(" Read Macro File ", "Macro file: ", name)) return;
  if (name.empty()) return;
  PopupFile io(k);
  Handle h = 0;
  if (io.Failed(k.dos->Record(k.dos->files.Open(name, OpenMode::Read, h)))) {
    k.ShowAndWait("File not found.");
    return;
  }
  std::array<uint8_t, 4> signature{};
  if (!io.Read(h, signature)) {
    k.ShowAndWait("Error reading file. Macros unchanged.");
  } else if (signature != kMacroFileSignature) {
    k.ShowAndWait("Invalid macro file format.");
  } else {
    if (replace) k.engine->DeleteAllMacros();
    ReadRecords(k, io, h);
  }
  io.Close(h);
}

void WriteMacroFile(Keylo& k) {
  if (k.AskString(" Write Macro File ", "Macro file: ", k.LastFileName) || k.LastFileName.empty()) return;
  if (k.dos->FileExists(k.LastFileName) && !k.ConfirmYesNo("", "File exists. Overwrite it?", 'N')) return;
  PopupFile io(k);
  Handle h = 0;
  if (io.Failed(k.dos->Record(k.dos->files.Create(k.LastFileName, h)))) {
    k.ShowAndWait("Unable to open file.");
    return;
  }
  bool ok = io.Write(h, kMacroFileSignature);
  for (uint16_t slot = 1; ok && slot <= macro::MaxMacros; ++slot) {
    const KeyCode trigger = k.engine->SlotTrigger(slot);
    if (trigger == kMacroFileListEnd) continue;
    const FarPtr list = k.engine->MacroKeysOf(trigger);
    const FarPtr name = k.engine->MacroNameOf(slot);
    const uint16_t n = k.m.mem().Read16(list);
    std::vector<uint8_t> record = {uint8_t(trigger), uint8_t(trigger >> 8)};
    const std::vector<uint8_t> keys = k.m.mem().ReadBytes(list, pc::Memory::KeyListBytes(n));
    record.insert(record.end(), keys.begin(), keys.end());
    const uint8_t length = name.IsNull() ? 0 : k.m.mem().Read8(name);
    record.push_back(length);
    if (length > 0) {
      const std::vector<uint8_t> chars = k.m.mem().ReadBytes(name.Plus(1), length);
      record.insert(record.end(), chars.begin(), chars.end());
    }
    ok = io.Write(h, record);
  }
  if (!ok) k.ShowAndWait("Error writing to macro file");
  io.Close(h);
}

}  // namespace keylo
