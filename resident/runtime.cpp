#include "resident/runtime.h"

namespace resident {

Runtime::Runtime(pc::dos::ProgramContext& context, pc::RoutineArena& routines) : ctx(context) {
  Machine& m = ctx.machine;
  for (uint8_t v : kStartupVectorList) StartupVectors[v] = GetVector(m, v);
  // Divide errors, Ctrl-C and the overlay vector do nothing; a critical
  // error fails the DOS call (or is ignored before DOS 3), so file routines
  // see it as an I/O result instead of stopping the program.
  const FarPtr quiet = routines.Add("run-time default handler", [](Regs&) { return pc::Exit::Iret(); });
  const bool dos3 = GetDosVersion(m).major >= 3;
  const FarPtr crit = routines.Add("run-time critical-error handler", [dos3](Regs& r) {
    r.set_al(dos3 ? 3 : 0);
    return pc::Exit::Iret();
  });
  SetVector(m, 0x00, quiet);
  SetVector(m, 0x23, quiet);
  SetVector(m, 0x24, crit);
  SetVector(m, 0x3F, quiet);
}

void Runtime::RunExitProcedures() {
  while (!exit_procs_.empty()) {
    std::function<void()> proc = std::move(exit_procs_.back());
    exit_procs_.pop_back();
    proc();
  }
  for (uint8_t v : kStartupVectorList) SetVector(ctx.machine, v, StartupVectors[v]);
}

void Runtime::Exit(uint8_t code) {
  RunExitProcedures();
  Regs q = Scratch(ctx.machine);
  q.ax = uint16_t(0x4C00 | code);
  ctx.machine.Int(0x21, q);
  ctx.machine.Fault("program did not end at DOS function 4Ch");
}

}  // namespace resident
