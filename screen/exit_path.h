// The program's one way out. Every unit that takes over an interrupt or
// changes machine state registers an exit procedure here when it starts;
// every end of the program — the main routine's return, Exit, Ctrl-Break, a
// fatal message, the console-owner check — goes through Exit, which runs
// them newest first and then ends the program with DOS function 4Ch.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/core/machine.h"

namespace screen {

class ExitPath {
 public:
  explicit ExitPath(pc::Machine& m) : m_(m) {}
  ExitPath(const ExitPath&) = delete;
  ExitPath& operator=(const ExitPath&) = delete;

  void AddExitProcedure(std::function<void()> proc) { procs_.push_back(std::move(proc)); }
  // Runs the exit procedures newest first. Each is taken off the chain
  // before it runs, so one that abandons the program's flow (a resident
  // copy that stays) leaves the older ones in place and none runs twice.
  void RunExitProcedures();
  // The exit procedures, then DOS function 4Ch with `code`. DOS does not
  // come back from 4Ch; a stand-in DOS that does returns to the caller.
  void Exit(uint8_t code);
  size_t pending() const { return procs_.size(); }

 private:
  pc::Machine& m_;
  std::vector<std::function<void()>> procs_;
};

}  // namespace screen
