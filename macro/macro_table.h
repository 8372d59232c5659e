// The macro table: up to 100 macros, each a trigger key, a `KeyList` of up
// to 1000 keystrokes and an optional name.
//
// The slots are PC memory, because the keyboard hook scans the triggers at
// interrupt time: the slot count, then 100 trigger words (FFFFh = free),
// 100 far references to key lists and 100 far references to names (null =
// none). Every key list and name is a block of its own from the program
// heap (the macro heap: after going resident its free space is the macro
// memory the program set aside). The table is changed only from the
// foreground, in an order that never shows the hook a trigger without a
// valid list: a new macro gets its list before its trigger, a redefinition
// swaps the list with interrupts held off, a deletion frees the trigger
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/core/machine.h"
#include "pc/program/program_heap.h"

namespace macro {

using pc::FarPtr;
using pc::KeyCode;

inline constexpr uint16_t MaxMacros = 100;
inline constexpr uint16_t MaxMacroKeys = 1000;

// Offsets in the table's block of PC memory.
namespace table_layout {
inline constexpr uint16_t SlotCount = 0;
inline constexpr uint16_t Triggers = 2;
inline constexpr uint16_t Keys = Triggers + 2 * MaxMacros;
inline constexpr uint16_t Names = Keys + 4 * MaxMacros;
inline constexpr uint16_t Size = Names + 4 * MaxMacros;
static_assert(Size == 1002);
}  // namespace table_layout

enum StoreResult : uint8_t {
  StoreOk = 0,
  StoreTableFull = 1,
  StoreNoMemory = 2,
  StoreEmpty = 3,
};

class MacroTable {
 public:
  MacroTable(pc::Machine& m, pc::dos::ProgramHeap& heap) : m_(m), heap_(heap) {}

  // Takes the slots' memory from the top of the heap; false when there is none.
  bool Create();
  // Every slot free (no blocks are released: the slots are new).
  void Clear();
  bool created() const { return !base_.IsNull(); }
  FarPtr address() const { return base_; }

  // Slot 1..100 holding `trigger`, searched upwards; 0 when none.
  uint16_t FindMacro(KeyCode trigger) const;
  FarPtr MacroKeysOf(KeyCode trigger) const;  // null when the key has no macro
  FarPtr MacroNameOf(uint16_t slot) const;    // null when unnamed or free
  uint16_t CountMacros() const;
  KeyCode SlotTrigger(uint16_t slot) const;   // FFFFh when free
  // Copies `list` (a KeyList in PC memory) and `name` into the table.
  StoreResult StoreMacro(KeyCode trigger, FarPtr list, std::string_view name);
  bool DeleteMacro(KeyCode trigger);

  // The hook's lookup: the key list of `key`, scanning the trigger array
  // from the last slot down; null when `key` is no trigger.
  FarPtr ScanForTrigger(KeyCode key) const;

  // Called before a stored key list's block goes back to the heap (the
  // player moves a playback out of it).
  std::function<void(FarPtr list, uint32_t bytes)> before_release;

 private:
  FarPtr TriggerAt(uint16_t slot) const { return base_.Plus(table_layout::Triggers + 2 * (slot - 1)); }
  FarPtr KeysAt(uint16_t slot) const { return base_.Plus(table_layout::Keys + 4 * (slot - 1)); }
  FarPtr NameAt(uint16_t slot) const { return base_.Plus(table_layout::Names + 4 * (slot - 1)); }
  // Bytes a stored list or name occupies.
  uint32_t ListBytes(FarPtr list) const;
  uint32_t NameBytes(FarPtr name) const;
  void ReleaseList(FarPtr list);
  void ReleaseName(FarPtr name);
  // The largest free block there would be with `list` and `name` given back.
  uint32_t LargestFreeWithout(FarPtr list, FarPtr name) const;

  pc::Machine& m_;
  pc::dos::ProgramHeap& heap_;
  FarPtr base_{};
};

// Runs `f` with the keyboard interrupt held off (interrupts disabled), then
// gives the interrupt flag back as it was.
template <class F>
void WithInterruptsHeldOff(pc::Machine& m, F f) {
  const bool was_enabled = m.InterruptsEnabled();
  m.Cli();
  f();
  if (was_enabled) m.Sti();
}

}  // namespace macro
