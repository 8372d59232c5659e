// Keyboard remapping: gives distinct extended key codes to combinations an
// 84-key BIOS produces nothing for (Alt with punctuation, Ctrl or Alt with
// cursor and keypad keys, keypad 5), straight into the BIOS keyboard buffer,
// and lets callers of the old read and status functions see extended codes.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/core/routine_arena.h"
#include "resident/dos_calls.h"

namespace resident {

struct RemapRow {
  uint16_t with_ctrl;  // kNoCode where none
  uint16_t with_alt;
};
inline constexpr uint16_t kNoCode = 0xFFFF;
inline constexpr uint8_t kLastRemapScan = 0x53;

// The row for a scan code, if the table has one.
std::optional<RemapRow> RemapRowOf(uint8_t scan);

class Remapper {
 public:
  // The unit's start-up: repairs the BIOS buffer pointers, runs the
  // extended-code test, and installs the two hooks.
  Remapper(Machine& m, pc::RoutineArena& routines, bool remap_on);

  void RestoreRemapHooks();
  void StuffKey(uint16_t code);

  uint8_t RemapOn = 1;
  uint8_t RemapArmed = 0;
  bool RemapEnhanced = false;
  bool BiosHidesExtended = false;
  FarPtr PreviousKeyboardHandler{};
  FarPtr PreviousKeyServiceHandler{};
  uint8_t RemapRestored = 0;

 private:
  void RepairBufferPointers();
  void ExtendedCodeTest();
  pc::Exit StandardKeyboard(Regs& r);
  pc::Exit EnhancedKeyboardHandler(Regs& r);
  pc::Exit KeyService(Regs& r);
  pc::Exit PassOn(Regs& r);
  pc::Exit Produce(uint16_t code);
  bool Armed();

  Machine& m_;
};

}  // namespace resident
