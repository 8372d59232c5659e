// Every way a program ends runs every unit's exit procedures: a program that
// waits for keys with the screen unit is ended by Ctrl-Break or by the
// console-owner check, at the DOS prompt of the PC model, alone or with the
// run-time and the units the macro processor starts before the screen unit.
// Afterwards every vector the units took over is back, and a Ctrl-Break at
// the prompt reaches the BIOS's own handler instead of freed memory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "resident/critical_error.h"
#include "resident/remap.h"
#include "resident/runtime.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "shell/program.h"

namespace resident::testing {
namespace {

namespace fs = std::filesystem;

// ENDTEST [R] [C]: R starts the run-time, remapping and the critical-error
// unit first (the macro processor's order); C binds standard input to a
// foreign driver, so the next window call meets the console-owner check.
// Then it reads keys until something ends it.
class EndTest : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    Machine& m = ctx.machine;
    const uint16_t arena_bytes = 0x100;
    pc::RoutineArena arena(m, *ctx.HeapAlloc(arena_bytes), arena_bytes, "ENDTEST");
    const bool with_runtime = ctx.command_tail.find('R') != std::string::npos;
    const bool foreign_console = ctx.command_tail.find('C') != std::string::npos;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<Remapper> remap;
    std::unique_ptr<CriticalErrorUnit> crit;
    std::unique_ptr<screen::ExitPath> own_exit;
    screen::ExitPath* exit = nullptr;
    if (with_runtime) {
      runtime = std::make_unique<Runtime>(ctx, arena);
      remap = std::make_unique<Remapper>(m, arena, true);
      runtime->AddExitProcedure([&] { remap->RestoreRemapHooks(); });
      crit = std::make_unique<CriticalErrorUnit>(m, arena, runtime->StartupVectors[0x24],
                                                 runtime->IoResult);
      runtime->AddExitProcedure([&] { crit->RestoreCriticalErrorHandler(false); });
      exit = &runtime->exit_path;
    } else {
      own_exit = std::make_unique<screen::ExitPath>(m);
      exit = own_exit.get();
    }
    screen::Screen s(m, arena, *exit);
    s.StartScreen();
    screen::Mouse mouse(s, arena);
    mouse.StartMouse();
    if (foreign_console) {
      s.stdin_binding = screen::ConsoleBinding::Foreign;
      s.SetWindow(1, 1, 80, 25);
    }
    for (;;) s.ReadKeyChar();
  }
};

struct PromptPc {
  pc::TempDir drive{"end_test"};
  const fs::path dir = drive.path();
  std::unique_ptr<pc::Harness> h;

  PromptPc() {
    pc::PcConfig cfg;
    cfg.drives['C'].root = dir;
    shell::AddToCatalog(cfg.programs);
    cfg.programs.Add("ENDTEST", [] { return std::make_shared<EndTest>(); });
    for (const char* name : {"COMMAND", "ENDTEST"}) {
      pc::dos::ExeSpec exe;
      exe.program = name;
      EXPECT_TRUE(pc::dos::WriteExecutable(dir / (std::string(name) + (name[0] == 'C' ? ".COM" : ".EXE")), exe));
    }
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
  }
};

TEST(ExitPathHarnessTest, EveryEndRunsTheExitProceduresOfEveryUnit) {
  struct Case {
    const char* command;
    const char* keys;  // what ends it
    uint8_t exit_code;
    const char* shown;  // on the row below the command
  } cases[] = {
      {"ENDTEST", "ab<Break>", 0, "^C"},
      {"ENDTEST R", "ab<Break>", 0, "^C"},
      {"ENDTEST C", "", 1, "CRT/BWCRT conflict"},
      {"ENDTEST R C", "", 1, "CRT/BWCRT conflict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PromptPc run;
    pc::Machine& m = run.h->machine();
    std::array<FarPtr, 256> before{};
    for (int v = 0; v < 256; ++v) before[size_t(v)] = m.Vector(uint8_t(v));
    ASSERT_TRUE(run.h->Type(std::string(c.command) + "<Enter>" + c.keys));
    ASSERT_EQ(run.h->state(), pc::GuestState::Idle) << run.h->fault();
    const pc::dos::Dos* dos = run.h->pc().Find<pc::dos::Dos>();
    EXPECT_EQ(dos->last_exit_code, c.exit_code);
    int row = 0;
    while (row < 24 && run.h->Row(row).rfind(std::string("C:\\>") + c.command, 0) != 0) ++row;
    EXPECT_EQ(run.h->Row(row + 1).substr(0, std::string(c.shown).size()), c.shown) << run.h->Text();
    EXPECT_EQ(run.h->Row(row + 3).substr(0, 4), "C:\\>") << run.h->Text();  // back at the prompt
    // 22h is DOS's own (the terminate address it sets for every program).
    for (int v = 0; v < 256; ++v) {
      if (v == 0x22) continue;
      EXPECT_EQ(m.Vector(uint8_t(v)), before[size_t(v)]) << "vector " << v;
    }
    // Ctrl-Break at the prompt: the BIOS's handler on 1Bh, no machine fault,
    // and the command interpreter waits at its prompt again.
    ASSERT_TRUE(run.h->Type("<Break>"));
    EXPECT_EQ(run.h->state(), pc::GuestState::Idle) << run.h->fault();
  }
}

}  // namespace
}  // namespace resident::testing
