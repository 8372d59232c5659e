#include "windows/program.h"

#include <memory>

#include "pc/core/routine_arena.h"
#include "screen/screen.h"
#include "windows/windemo.h"

namespace windows {

namespace {
constexpr uint16_t kArenaBytes = 16;  // the screen unit's Ctrl-Break handler

// The loader gives the program the largest free block; the window buffers
// come from DOS memory blocks, so the program keeps only what it uses and
// hands the rest back (function 4Ah).
void KeepOnlyWhatIsUsed(pc::dos::ProgramContext& ctx) {
  const uint16_t end = uint16_t(ctx.heap_ptr.segment + (ctx.heap_ptr.offset + 15) / 16);
  pc::Regs q = ctx.regs;
  q.ax = 0x4A00;  // resize memory block
  q.es = ctx.psp;
  q.bx = uint16_t(end - ctx.psp);
  ctx.machine.Int(0x21, q);
  if (!q.cf()) ctx.heap_end = pc::FarPtr{end, 0};
}
}  // namespace

int WinDemoProgram::Main(pc::dos::ProgramContext& ctx) {
  const std::optional<pc::FarPtr> slots = ctx.HeapAlloc(kArenaBytes);
  if (!slots) return 1;
  pc::RoutineArena arena(ctx.machine, *slots, kArenaBytes, "WINDEMO");
  KeepOnlyWhatIsUsed(ctx);
  screen::Screen s(ctx.machine, arena);
  s.StartScreen();
  const int code = RunWinDemo(s);
  s.ExitScreen();
  return code;
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  catalog.Add(kWinDemoProgramName, [] { return std::make_shared<WinDemoProgram>(); });
}

}  // namespace windows
