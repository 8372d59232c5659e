// The run-time part of a program that uses the resident manager: the
// interrupt vectors as they were at program start (StartupVectors), the
// vectors the run-time takes over itself, and the chain of exit procedures
// that every unit registers and that runs, newest first, when the program
// ends through its ordinary exit path.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/dos/program.h"
#include "resident/manager.h"

namespace resident {

class Runtime {
 public:
  // Records the start-up vectors and takes over 00h, 23h, 24h and 3Fh with
  // handlers in the program's memory.
  Runtime(pc::dos::ProgramContext& ctx, pc::RoutineArena& routines);

  void AddExitProcedure(std::function<void()> proc) { exit_procs_.push_back(std::move(proc)); }
  // Runs the exit procedures newest first, each removed before it runs (so
  // one that abandons the program's flow does not run twice), then puts the
  // start-up vectors back.
  void RunExitProcedures();
  // The ordinary exit path: exit procedures, then DOS function 4Ch.
  [[noreturn]] void Exit(uint8_t code);

  std::array<FarPtr, 256> StartupVectors{};
  pc::dos::ProgramContext& ctx;

 private:
  std::vector<std::function<void()>> exit_procs_;
};

}  // namespace resident
