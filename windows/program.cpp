#include "windows/program.h"

#include <memory>

#include "pc/core/routine_arena.h"
#include "screen/screen.h"
#include "windows/windemo.h"

namespace windows {

namespace {
constexpr uint16_t kArenaBytes = 16;  // the screen unit's Ctrl-Break handler
}  // namespace

int WinDemoProgram::Main(pc::dos::ProgramContext& ctx) {
  const std::optional<pc::FarPtr> slots = ctx.HeapAlloc(kArenaBytes);
  if (!slots) return 1;
  pc::RoutineArena arena(ctx.machine, *slots, kArenaBytes, "WINDEMO");
  // Every window buffer comes from the program's own heap.
  screen::ProgramFarHeap heap(ctx.heap);
  // Every end, this return as much as a Ctrl-Break or a console-owner
  // check inside the units, runs the units' exit procedures.
  screen::ExitPath exit(ctx.machine);
  screen::Screen s(ctx.machine, arena, exit);
  s.heap = &heap;
  s.StartScreen();
  const int code = RunWinDemo(s);
  exit.Exit(uint8_t(code));
  return code;
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  catalog.Add(kWinDemoProgramName, [] { return std::make_shared<WinDemoProgram>(); });
}

}  // namespace windows
