// Native programs: C++ code that a DOS executable image is bound to. The
// loader reads the image, builds the PSP and environment, loads the module
// into PC memory, then calls the bound program's Main with a context that
// describes all of that. Main's return value is the exit code (as function
// 4Ch would give it); a program that ends through 4Ch or goes resident
// through 31h never returns from that call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/routine_arena.h"
#include "pc/program/program_heap.h"

namespace pc::dos {

class NativeProgram;

class ProgramContext : public std::enable_shared_from_this<ProgramContext> {
 public:
  ProgramContext(Machine& m, uint16_t segment) : machine(m), psp(segment) {}

  Machine& machine;
  // The registers the program starts with (DS = ES = PSP, SS:SP and CS:IP
  // from the image). The loader keeps a Machine::Context open on them while
  // Main runs, so CLI/STI and interrupt points act on them.
  Regs regs;
  uint16_t psp;
  FarPtr image;               // first byte of the load module: the image's initialised data
  uint32_t image_bytes = 0;   // bytes of the load module
  std::string command_tail;   // the command tail at PSP:81h, without the CR
  std::string program_path;   // the executable's full DOS path
  // The heap: from the end of the load module and stack to the end of the
  // program's block. `heap_ptr` is the heap top (the first byte never handed
  // out) and `heap_end` its upper bound (HeapEnd), which code going resident
  // moves; `heap` hands out and takes back memory below it.
  FarPtr heap_org;
  FarPtr heap_ptr;
  FarPtr heap_end;
  ProgramHeap heap{machine.mem(), heap_org, heap_ptr, heap_end};
  std::shared_ptr<NativeProgram> program;

  // Bytes from the top of the heap (paragraph aligned, offset 0), or nothing
  // when they do not fit below heap_end.
  std::optional<FarPtr> HeapAlloc(uint32_t bytes) { return heap.AllocateParagraphs(bytes); }
  // Registers a routine in a fresh heap slot of this program's block and
  // returns its address. The routine keeps the program instance alive for as
  // long as it stays registered (until the block is freed).
  FarPtr AddRoutine(std::string description, Routine routine);
  // A routine area of `bytes` from the heap (a machine fault when the heap
  // has no room) whose routines hold this context, and with it the program
  // instance, while they can be called: a resident program that releases its
  // memory from inside one of its own routines (unloading itself through
  // its service entry or a pop-up) lives until that routine returns. A
  // program's routines come from here or from AddRoutine; an arena made by
  // hand holds nothing, and the program then lives only while DOS keeps its
  // process (until its memory is released).
  std::unique_ptr<RoutineArena> NewRoutineArena(uint16_t bytes, std::string owner);
  // Registers a routine at a given address, which must lie inside the
  // program's block (a machine fault otherwise).
  void RegisterRoutine(FarPtr at, std::string description, Routine routine);
  // First segment beyond the program's memory block (the word at PSP:2).
  uint16_t BlockEnd() const;
  // INT 21h with `q`'s registers, on the stack of whatever runs now (the
  // program's, or a hook's caller): SS:SP, CS:IP and the flags come from the
  // innermost register image, or from `regs` outside one. Returns the
  // registers as DOS leaves them.
  Regs CallDos(Regs q);
  // The value of `name` in the program's environment (the block its PSP
  // names), as EnvironmentValue finds it.
  std::optional<std::string> Environment(std::string_view name) const;

 private:
  std::vector<RoutineHandle> routines_;
};

// The value of `name` in the environment block at `segment`: strings
// "NAME=value" up to an empty one, within 32 KB, the name compared exactly.
// Nothing for segment 0 or a name that is not there.
std::optional<std::string> EnvironmentValue(const Memory& mem, uint16_t segment, std::string_view name);
// The directories of a search path ("C:\DOS;;D:" as PATH holds it), in
// order, each ending in "\" or ":" ready for a file name; empty entries are
// passed over.
std::vector<std::string> SearchDirectories(std::string_view path);

class NativeProgram {
 public:
  virtual ~NativeProgram() = default;
  virtual int Main(ProgramContext& ctx) = 0;
};

}  // namespace pc::dos
