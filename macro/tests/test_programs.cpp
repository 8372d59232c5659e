/*
 * Implements a resident program that hosts the macro engine and a reader that logs what INT 16h
 * returns to it. Both work on one MacroPrograms object: the test puts its set-up and pop-up
 * functions there, MacroTsr::Main calls them, and KeyReader::Main appends its results for the test
 * to check. MacroTsr has to be started first, since the reader goes through whatever INT 16h
 * handlers are then in place.
 */
#include "macro/tests/test_programs.h"

#include "resident/modules.h"

namespace macro::testing {

namespace {
constexpr uint16_t kArenaBytes = 0x100;
constexpr uint16_t kStackBytes = 0x800;
}  // namespace

int MacroTsr::Main(pc::dos::ProgramContext& ctx) {
  ctx_ = &ctx;
  arena_ = ctx.NewRoutineArena(kArenaBytes, "MACROTSR");
  runtime_ = std::make_unique<resident::Runtime>(ctx, *arena_);
  const FarPtr record = *ctx.HeapAlloc(resident::module_record::Size);
  // StartManager fills in registry_ and manager_, so the engine, which needs the registry, can
  // only be built after it.
  if (!resident::StartManager(*runtime_, *arena_, record, registry_, manager_)) runtime_->Exit(1);
  engine_ = std::make_unique<MacroEngine>(*runtime_, *arena_, *registry_);
  if (ctx.command_tail.find("-T") != std::string::npos)  // the engine's registry entry taken
    registry_->HookVector(0x16, kHookEntry, arena_->Add("squatter", [this](Regs&) {
      // Passes each call on, so the keyboard keeps working while the entry is taken.
      return pc::Exit::JumpTo(registry_->Entry(kHookEntry).PreviousHandler);
    }));
  engine_->InitMacros();

  if (shared_.setup) shared_.setup(*engine_);
  // The stack grows downwards, so the pointer starts at the last word of the block, offset 7FEh.
  const FarPtr stack = ctx.HeapAlloc(kStackBytes)->Plus(kStackBytes - 2);
  const FarPtr popup = arena_->Add("test pop-up", [this](Regs&) {
    ++popups;
    if (shared_.popup) shared_.popup(*engine_);
    return pc::Exit::Retf();
  });
  manager_->popups.DefinePopup(resident::MakeHotKey(kScanD, kAltBit), popup, stack, false);
  manager_->popups.EnablePopups();
  engine_->EnableMacros();
  // Memory is kept in paragraphs of 16 bytes: the default 2000 bytes add 125.
  const uint16_t paragraphs = uint16_t(manager_->ParagraphsToKeep() + shared_.macro_memory / 16);
  manager_->GoResident(paragraphs, 0);
  runtime_->Exit(1);
}

int KeyReader::Main(pc::dos::ProgramContext& ctx) {
  pc::Machine& m = ctx.machine;
  auto now_ms = [&m] { return pc::CyclesToMs(m.Now()); };
  for (char op : ctx.command_tail) {
    KeyRead result{op, 0, false, now_ms(), 0};
    // Each operation starts from the program's own registers, so no result carries over from the
    // one before.
    Regs q = ctx.regs;
    switch (op) {
      case 'r':
      case 'e':
        q.ax = op == 'r' ? 0x0000 : 0x1000;
        m.Int(0x16, q);
        break;
      case 'p':
        do {
          // The call overwrites AX, so the registers are set up again for each look.
          q = ctx.regs;
          q.ax = 0x0100;
          m.Int(0x16, q);
        } while (q.zf());
        break;
      case 's':
        q.ax = 0x0100;
        m.Int(0x16, q);
        break;
      case 'f':
        q.ax = 0x0200;
        m.Int(0x16, q);
        break;
      case 'k':
        q.ax = 0x0500;
        q.cx = 0x2C7A;
        m.Int(0x16, q);
        break;
      case 'w':
        m.SleepMs(200);
        break;
      case 'R':  // reads until Esc, each read a result of its own
        for (;;) {
          q = ctx.regs;
          q.ax = 0x0000;
          m.Int(0x16, q);
          if (q.ax == 0x011B) break;
          // Every entry carries the start time of the whole R operation, not of its own read.
          shared_.reads.push_back({'r', q.ax, q.zf(), result.started_ms, now_ms()});
        }
        continue;
      default:
        continue;
    }
    result.ax = q.ax;
    result.zf = q.zf();
    result.ended_ms = now_ms();
    shared_.reads.push_back(result);
  }
  return 0;
}

void AddMacroTestPrograms(pc::dos::ProgramCatalog& catalog, MacroPrograms& shared) {
  catalog.Add("MACROTSR", [&shared] {
    auto p = std::make_shared<MacroTsr>(shared);
    // Keeps the resident program's object reachable for the test after its Main has ended.
    shared.tsr = p;
    return p;
  });
  catalog.Add("KEYREAD", [&shared] { return std::make_shared<KeyReader>(shared); });
}

}  // namespace macro::testing
