#include "shell/program.h"

#include "pc/abi/dos_layouts.h"

#include "shell/command_line.h"
#include "shell/interpreter.h"

namespace shell {

namespace {
constexpr uint16_t kEnvParagraphs = Environment::kBytes / 16;

// A DOS block of its own for the environment, so SET has room to grow.
uint16_t OwnEnvironment(pc::dos::ProgramContext& ctx) {
  pc::Machine& m = ctx.machine;
  pc::Memory& mem = m.mem();
  const uint16_t inherited = mem.Read16(pc::FarPtr{ctx.psp, offsetof(pc::abi::Psp, env)});
  Environment env;
  if (inherited != 0) env.Load(mem, inherited);
  pc::Regs q = ctx.regs;
  q.ax = 0x4800;
  q.bx = kEnvParagraphs;
  m.Int(0x21, q);
  if (q.cf()) return inherited;
  const uint16_t own = q.ax;
  env.Store(mem, own);
  mem.Write16(pc::FarPtr{ctx.psp, offsetof(pc::abi::Psp, env)}, own);
  if (inherited != 0) {
    pc::Regs f = ctx.regs;
    f.ax = 0x4900;
    f.es = inherited;
    m.Int(0x21, f);
  }
  return own;
}
}  // namespace

int CommandProgram::Main(pc::dos::ProgramContext& ctx) {
  const std::optional<pc::FarPtr> buffer = ctx.HeapAlloc(Dos::kBufferBytes);
  if (!buffer) return 1;
  Dos dos(ctx, *buffer);
  // Ctrl-C and Ctrl-Break come to the interpreter; DOS gives the vector
  // back to the parent's handler when the interpreter ends.
  // The routine outlives this call by a little (until DOS frees the block):
  // it reaches the interpreter only while Main runs.
  auto target = std::make_shared<Interpreter*>(nullptr);
  const pc::FarPtr on_break = ctx.AddRoutine("command interpreter Ctrl-C", [target](pc::Regs& r) {
    if (!*target) {
      r.set_cf(false);
      return pc::Exit::Retf2();
    }
    return (*target)->OnBreak(r);
  });
  // Keep only what the interpreter uses, so the programs it starts get the rest.
  pc::Regs shrink = ctx.regs;
  shrink.ax = 0x4A00;
  shrink.es = ctx.psp;
  shrink.bx = uint16_t(ctx.heap_ptr.segment - ctx.psp);
  ctx.machine.Int(0x21, shrink);
  if (!shrink.cf()) ctx.heap_end = ctx.heap_ptr;
  const uint16_t env = OwnEnvironment(ctx);
  Interpreter interpreter(dos, env, ctx.psp);
  *target = &interpreter;
  struct Forget {
    std::shared_ptr<Interpreter*> target;
    ~Forget() { *target = nullptr; }
  } forget{target};
  dos.SetVector(0x23, on_break);

  const std::string tail = TrimLeft(ctx.command_tail);
  if (Upper(tail.substr(0, 2)) == "/C") {
    interpreter.RunCommand(tail.substr(2));
    return interpreter.error_level();
  }
  interpreter.Run();
  return 0;  // EXIT
}

void AddToCatalog(pc::dos::ProgramCatalog& catalog) {
  catalog.Add(kProgramName, [] { return std::make_shared<CommandProgram>(); });
}

}  // namespace shell
