#include "resident/runtime.h"

namespace resident {

Runtime::Runtime(pc::dos::ProgramContext& context, pc::RoutineArena& routines)
    : ctx(context), exit_path(context.machine) {
  Machine& m = ctx.machine;
  for (uint8_t v : kStartupVectorList) StartupVectors[v] = GetVector(m, v);
  AddExitProcedure([this] {
    for (uint8_t v : kStartupVectorList) SetVector(ctx.machine, v, StartupVectors[v]);
  });
  // Divide errors and the overlay vector do nothing; a critical error fails
  // the DOS call (or is ignored before DOS 3), so file routines see it as an
  // I/O result instead of stopping the program; Ctrl-C, whether DOS or the
  // screen unit raises it, ends the program through the exit path.
  const FarPtr quiet = routines.Add("run-time default handler", [](Regs&) { return pc::Exit::Iret(); });
  const bool dos3 = GetDosVersion(m).major >= 3;
  const FarPtr crit = routines.Add("run-time critical-error handler", [dos3](Regs& r) {
    r.set_al(dos3 ? 3 : 0);
    return pc::Exit::Iret();
  });
  const FarPtr ctrl_c = routines.Add("run-time Ctrl-C handler", [this](Regs&) -> pc::Exit { Exit(0); });
  SetVector(m, 0x00, quiet);
  SetVector(m, 0x23, ctrl_c);
  SetVector(m, 0x24, crit);
  SetVector(m, 0x3F, quiet);
}

void Runtime::Exit(uint8_t code) {
  exit_path.Exit(code);
  ctx.machine.Fault("program did not end at DOS function 4Ch");
}

bool StartManager(Runtime& runtime, pc::RoutineArena& arena, FarPtr record,
                  std::unique_ptr<HookRegistry>& registry, std::unique_ptr<Manager>& manager,
                  std::function<void()> restore_remap) {
  pc::dos::ProgramContext& ctx = runtime.ctx;
  registry = std::make_unique<HookRegistry>(ctx.machine);
  HookRegistry* hooks = registry.get();
  runtime.AddExitProcedure([hooks] { hooks->UnhookAll(); });
  const ProgramInfo info{ctx.psp, &arena, record, &ctx.heap_ptr, &ctx.heap_end, &runtime.StartupVectors,
                         &runtime.IoResult};
  manager = std::make_unique<Manager>(ctx.machine, info, *registry);
  if (!manager->Start()) return false;
  Manager* started = manager.get();
  runtime.AddExitProcedure([started, restore = std::move(restore_remap)] { started->ExitProcedure(restore); });
  return true;
}

}  // namespace resident
