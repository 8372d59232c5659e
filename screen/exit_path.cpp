/*
 * Drains the stack of exit procedures from its back, including any that a running one adds; Exit
 * then asks DOS to terminate.
 */
#include "screen/exit_path.h"

namespace screen {

void ExitPath::RunExitProcedures() {
  while (!procs_.empty()) {
    std::function<void()> proc = std::move(procs_.back());
    procs_.pop_back();
    proc();
  }
}

void ExitPath::Exit(uint8_t code) {
  RunExitProcedures();
  pc::Regs q = m_.CallerRegs();
  q.ax = uint16_t(0x4C00 | code);  // terminate with exit code
  m_.Int(0x21, q);
}

}  // namespace screen
