// The run-time part of a program that uses the resident manager: the
// interrupt vectors as they were at program start (StartupVectors), the
// vectors the run-time takes over itself, and the program's exit path, on
// which every unit (the screen unit among them) registers its exit
// procedure and through which every end of the program goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "pc/program/program.h"
#include "resident/manager.h"
#include "screen/exit_path.h"

namespace resident {

class Runtime {
 public:
  // Records the start-up vectors and takes over 00h, 23h, 24h and 3Fh with
  // handlers in the program's memory. Putting the start-up vectors back is
  // the first exit procedure, so it runs after every unit's.
  Runtime(pc::dos::ProgramContext& ctx, pc::RoutineArena& routines);

  void AddExitProcedure(std::function<void()> proc) { exit_path.AddExitProcedure(std::move(proc)); }
  void RunExitProcedures() { exit_path.RunExitProcedures(); }
  // The ordinary exit path: exit procedures, then DOS function 4Ch.
  [[noreturn]] void Exit(uint8_t code);

  std::array<FarPtr, 256> StartupVectors{};
  // The I/O result of the last file operation: the file routines store
  // their DOS error here; CriticalIOResult and PopupIOResult read and clear it.
  uint8_t IoResult = 0;
  pc::dos::ProgramContext& ctx;
  screen::ExitPath exit_path;
};

// The hook registry and then the resident manager of a program, each with its
// exit procedure on the run-time's exit path: the registry's hooks come off,
// and before that the manager's exit procedure runs (`restore_remap` after
// an unload). `record` is the program's module record (18 bytes of its
// data). False when the manager cannot start; the units and their exit
// procedures stay, so the program ends through its exit path as usual.
bool StartManager(Runtime& runtime, pc::RoutineArena& arena, FarPtr record,
                  std::unique_ptr<HookRegistry>& registry, std::unique_ptr<Manager>& manager,
                  std::function<void()> restore_remap = [] {});

}  // namespace resident
