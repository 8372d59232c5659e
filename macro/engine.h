// The macro engine: the macro table and the keyboard hook that records and
// plays macros.
//
// The hook sits on INT 16h (hook registry entry 12), in front of the
// resident manager's hook. For reads (00h/10h) and peeks (01h/11h) it
// delivers the keys of a playing macro one per request; it swallows a
// trigger key and starts its macro instead; while recording it appends
// every key a program reads. Everything else goes straight on to the
// previous handler. The hook may be re-entered from inside its own call of
// the previous handler (the resident manager starts pop-ups on its way out
// of INT 16h), so after every such call it looks at its state again.
//
// The trigger array, every stored list and name, the recorder's buffer and
// the buffer a released playing list moves to are PC memory; the playback
// position is a far pointer into PC memory (a list given by a service
// request is played in place, in the caller's memory).
#pragma once

#include <cstdint>
#include <string_view>

#include "macro/key_text.h"
#include "macro/macro_table.h"
#include "pc/core/routine_arena.h"
#include "resident/hook_registry.h"
#include "resident/runtime.h"

namespace macro {

using pc::Regs;

inline constexpr int kHookEntry = 12;  // the engine's entry in the hook registry

class MacroEngine {
 public:
  MacroEngine(resident::Runtime& runtime, pc::RoutineArena& routines, resident::HookRegistry& registry);

  // Saves the INT 16h vector for the hook to chain to, calibrates the delay
  // unit, builds the width tables, sets up the table and the recorder's
  // buffer and installs the hook. A second call does nothing. When the hook
  // cannot be installed it writes "Error in InitMacros" and ends the
  // program with exit code 1 through the run-time's exit path.
  void InitMacros();
  bool initialised() const { return initialised_; }

  // ---- The macro table -------------------------------------------------------
  MacroTable table;
  uint16_t FindMacro(KeyCode trigger) const { return table.FindMacro(trigger); }
  FarPtr MacroKeysOf(KeyCode trigger) const { return table.MacroKeysOf(trigger); }
  FarPtr MacroNameOf(uint16_t slot) const { return table.MacroNameOf(slot); }
  uint16_t CountMacros() const { return table.CountMacros(); }
  KeyCode SlotTrigger(uint16_t slot) const { return table.SlotTrigger(slot); }
  StoreResult StoreMacro(KeyCode trigger, FarPtr list, std::string_view name) {
    return table.StoreMacro(trigger, list, name);
  }
  bool DeleteMacro(KeyCode trigger) { return table.DeleteMacro(trigger); }
  // Deletes every macro and empties the recorder's buffer.
  void DeleteAllMacros();

  // ---- Key texts ---------------------------------------------------------------
  KeyTextWidths widths;
  uint8_t KeyTextWidth(KeyCode key) const { return widths.Of(key); }

  // ---- Recording and playback --------------------------------------------------
  pc::Exit KeyboardServiceHook(Regs& r);
  void StartRecording();
  void StopRecording() { Recording = false; }
  // Plays `list` (a KeyList in PC memory) from its first key; a running
  // playback is abandoned. A null list does nothing.
  void PlayKeyList(FarPtr list);
  void PlayMacro(KeyCode trigger) { PlayKeyList(MacroKeysOf(trigger)); }
  void EnableMacros() { PlaybackEnabled = true; }
  void DisableMacros() { PlaybackEnabled = false; }
  bool MacrosEnabled() const { return PlaybackEnabled; }

  bool PlaybackEnabled = false;
  bool Recording = false;
  bool Playing = false;
  FarPtr PlaybackPosition{};
  FarPtr RecordBuffer{};      // KeyList of up to MaxMacroKeys keys
  uint16_t PlaybackDelay = 0;  // milliseconds after each played key that is read
  uint16_t DelayUnit = 0;      // busy-loop iterations per millisecond
  FarPtr PreviousHandler{};

 private:
  void CalibrateDelayUnit();
  void WaitPlaybackDelay();
  void Append(KeyCode key);
  // A stored list goes back to the heap: a playback inside it moves on to
  // the engine's own buffer with the keys it has not played yet.
  void MovePlaybackOutOf(FarPtr list, uint32_t bytes);
  pc::Exit DeliverPlayed(Regs& r, KeyCode key, bool peek);
  pc::Exit AnswerPeek(Regs& r, bool key_waiting);
  void WriteStdout(std::string_view text);

  resident::Runtime& runtime_;
  pc::Machine& m_;
  pc::dos::ProgramHeap& heap_;
  pc::RoutineArena& routines_;
  resident::HookRegistry& registry_;
  FarPtr hook_{};
  FarPtr rest_buffer_{};
  bool initialised_ = false;
};

}  // namespace macro
