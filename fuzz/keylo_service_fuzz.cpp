// KEYLO's macro file reader on arbitrary files, reached the way a caller of
// the resident copy reaches it: a resident KEYLO holding one macro, then a
// second start "KEYLO FUZZ.MAC" at the prompt hands the name to the
// resident copy's service entry (request 0), which reads the file without
// asking. Afterwards:
//   - the PC has not faulted and the second start ended with exit code 0;
//   - the table holds exactly the macros of the file's first k records,
//     stored as StoreMacro stores them (replacing on equal triggers, lowest
//     free slot first), or the first macro alone when the signature is
//     wrong; k stops at the first record the reader refuses (cut, more than
//     1000 keys, another terminator, a name over 80), at an empty list, at
//     the 101st trigger, or at a record the macro memory has no room for;
//   - every stored list ends in FFFFh;
//   - the message box says why reading stopped, and once a key has
//     dismissed it the screen under it is back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keylo/keylo.h"
#include "keylo/macro_file_format.h"
#include "keylo/program.h"
#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/program_catalog.h"
#include "shell/program.h"

namespace {

using keylo::MacroFileRecord;
using pc::KeyCode;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "keylo_service fuzz: %s\n", what);
  std::abort();
}

void Write(const std::filesystem::path& p, std::span<const uint8_t> bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The table as slots 1..100: nothing for a free slot.
using Slots = std::vector<std::optional<MacroFileRecord>>;

Slots ReadTable(keylo::Keylo& k) {
  pc::Memory& mem = k.m.mem();
  Slots slots(macro::MaxMacros);
  for (uint16_t s = 1; s <= macro::MaxMacros; ++s) {
    const KeyCode trigger = k.engine->SlotTrigger(s);
    if (trigger == pc::kNoKey) continue;
    const pc::FarPtr list = k.engine->MacroKeysOf(trigger);
    const uint16_t n = mem.Read16(list);
    if (n == 0 || n > macro::MaxMacroKeys) Fail("a stored list of no keys or more than 1000");
    if (mem.Read16(list.Plus(2 + 2 * n)) != pc::kNoKey) Fail("a stored list without its terminator");
    MacroFileRecord r;
    r.trigger = trigger;
    r.keys = mem.ReadKeyList(list);
    const pc::FarPtr name = k.engine->MacroNameOf(s);
    if (!name.IsNull()) {
      r.name = mem.ReadPString(name);
      if (r.name.empty() || r.name.size() > keylo::kMacroFileMaxName) Fail("a stored name of 0 or over 80 characters");
    }
    slots[s - 1] = std::move(r);
  }
  return slots;
}

// What StoreMacro makes of one more record; false when it refuses for
// another reason than memory (an empty list, the key FFFFh, a full table).
bool Apply(Slots& slots, const MacroFileRecord& r) {
  if (r.keys.empty() || r.trigger == pc::kNoKey) return false;
  for (auto& s : slots) {
    if (s && s->trigger == r.trigger) {
      s = r;
      return true;
    }
  }
  for (auto& s : slots) {
    if (!s) {
      s = r;
      return true;
    }
  }
  return false;
}

// The largest heap block there would be for `r` if its key's old macro
// went: StoreMacro's own test of room.
bool RoomFor(keylo::Keylo& k, const MacroFileRecord& r) {
  pc::Memory& mem = k.m.mem();
  using Heap = pc::dos::ProgramHeap;
  std::vector<Heap::Block> old;
  if (const uint16_t slot = k.engine->FindMacro(r.trigger)) {
    const pc::FarPtr list = k.engine->MacroKeysOf(r.trigger);
    old.push_back({list, uint32_t(pc::Memory::KeyListBytes(mem.Read16(list)))});
    const pc::FarPtr name = k.engine->MacroNameOf(slot);
    if (!name.IsNull()) old.push_back({name, uint32_t(mem.Read8(name)) + 1});
  }
  const uint32_t needed = Heap::BlockBytes(uint32_t(pc::Memory::KeyListBytes(r.keys.size()))) +
                          (r.name.empty() ? 0 : Heap::BlockBytes(uint32_t(r.name.size()) + 1));
  return needed <= k.ctx.heap.LargestFreeIfFreed(old);
}

// The message box's text line (row 7, columns 7-74), trailing blanks dropped.
std::string Message(pc::Harness& h) {
  std::string line;
  for (int column = 6; column < 74; ++column) line += char(h.Char(6, column));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// Every cell, character and attribute.
std::vector<uint8_t> Cells(pc::Harness& h) {
  std::vector<uint8_t> cells;
  for (int row = 0; row < h.Rows(); ++row) {
    for (int column = 0; column < h.Columns(); ++column) {
      cells.push_back(h.Char(row, column));
      cells.push_back(h.Attribute(row, column));
    }
  }
  return cells;
}

void Run(const std::filesystem::path& dir, std::span<const uint8_t> file) {
  const MacroFileRecord first{0x3B00, {0x1E61, 0x3062}, "first"};
  const std::vector<uint8_t> start = keylo::EncodeMacroFile({first});
  Write(dir / "START.MAC", start);

  pc::PcConfig cfg;
  cfg.drives['C'] = pc::DriveConfig{dir};
  shell::AddToCatalog(cfg.programs);
  std::shared_ptr<keylo::KeyloProgram> last;
  keylo::AddToCatalog(cfg.programs, &last);
  if (!pc::dos::WriteProgramImage(cfg.programs, "COMMAND", dir / "COMMAND.COM") ||
      !pc::dos::WriteProgramImage(cfg.programs, "KEYLO", dir / "KEYLO.EXE"))
    Fail("cannot write the programs");
  pc::Harness h(cfg);
  if (h.Boot() != pc::GuestState::Idle) Fail("no prompt");
  h.Type("KEYLO START.MAC<Enter>");
  const std::shared_ptr<keylo::KeyloProgram> resident = last;
  if (!resident || !resident->keylo()) Fail("KEYLO did not start");
  keylo::Keylo& k = *resident->keylo();
  // The screen a second start leaves when the resident copy has nothing to
  // say: the table's own macro again, under the same name.
  Write(dir / "FUZZ.MAC", start);
  h.Type("CLS<Enter>");
  h.Type("KEYLO FUZZ.MAC<Enter>");
  const std::vector<uint8_t> quiet = Cells(h);
  Write(dir / "FUZZ.MAC", file);
  h.Type("CLS<Enter>");
  h.Type("KEYLO FUZZ.MAC<Enter>");
  if (h.state() != pc::GuestState::Idle) Fail("the PC faulted or hangs");

  // Where reading should stop, and why.
  const keylo::ParsedMacroFile parsed = keylo::ParseMacroFile(file);
  std::string want_message;
  std::vector<Slots> states;  // the table after 0, 1, ... records
  if (parsed.status == keylo::MacroFileStatus::ShortSignature) {
    want_message = "Error reading file. Macros unchanged.. Press any key...";
    states.push_back(Slots(macro::MaxMacros));
    states[0][0] = first;
  } else if (parsed.status == keylo::MacroFileStatus::BadSignature) {
    want_message = "Invalid macro file format.. Press any key...";
    states.push_back(Slots(macro::MaxMacros));
    states[0][0] = first;
  } else {
    states.push_back(Slots(macro::MaxMacros));
    bool refused = false;
    for (const MacroFileRecord& r : parsed.records) {
      Slots next = states.back();
      if (!Apply(next, r)) {
        refused = true;
        break;
      }
      states.push_back(std::move(next));
    }
    if (refused) {
      want_message = "Macro table overflow.... Press any key...";
    } else if (parsed.status == keylo::MacroFileStatus::BadRecord) {
      want_message = "Error reading from macro file. Press any key...";
    }
  }

  Slots got;
  h.machine().WithBaton([&] { got = ReadTable(k); });
  size_t stored = states.size();
  while (stored > 0 && states[stored - 1] != got) --stored;
  if (stored == 0) Fail("the table is not what the file's first records make");
  if (stored < states.size()) {
    // Stopped early: only the macro memory may have stopped it.
    const MacroFileRecord& next = parsed.records[stored - 1];
    bool room = false;
    h.machine().WithBaton([&] { room = RoomFor(k, next); });
    if (room) Fail("a record that had room was not stored");
    want_message = "Macro table overflow.... Press any key...";
  }

  if (Message(h) != want_message) Fail("the message box does not say why reading stopped");
  if (!want_message.empty()) h.Type("<Space>");
  if (h.state() != pc::GuestState::Idle) Fail("the PC faulted after the message");
  if (Cells(h) != quiet) Fail("the screen under the message box is not back");
  if (h.pc().Find<pc::dos::Dos>()->last_exit_code != 0) Fail("the second start did not end with exit code 0");
  h.PowerOff();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pc::TempDir dir{"fuzz_keylo"};
  if (dir.path().empty()) return 0;
  Run(dir.path(), std::span<const uint8_t>(data, size));
  return 0;
}
