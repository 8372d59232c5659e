/*
 * Gives a native program access to its environment, to DOS calls and to routines that PC code can
 * call by address. The block end and the environment segment are read from the PSP in emulated
 * memory on each call, so changes there take effect. AddRoutine takes a heap slot and passes it to
 * RegisterRoutine, while NewRoutineArena hands a larger area to a RoutineArena. Both paths use
 * shared_from_this, so a shared_ptr must already own the context.
 */
#include "pc/program/program.h"

#include <algorithm>
#include <cstddef>

#include "pc/abi/dos_layouts.h"

namespace pc::dos {

uint16_t ProgramContext::BlockEnd() const { return machine.mem().Read16(FarPtr{psp, 2}); }

// `q` is a copy, so results, carry included, are in the returned registers; stack, code address
// and flags set by the caller are overwritten.
Regs ProgramContext::CallDos(Regs q) {
  const Regs* now = machine.current_regs();
  const Regs& base = now ? *now : regs;
  q.ss = base.ss;
  q.sp = base.sp;
  q.cs = base.cs;
  q.ip = base.ip;
  q.flags = base.flags;
  machine.Int(0x21, q);
  return q;
}

std::optional<std::string> ProgramContext::Environment(std::string_view name) const {
  return EnvironmentValue(machine.mem(), machine.mem().Read16(FarPtr{psp, offsetof(abi::Psp, env)}), name);
}

std::optional<std::string> EnvironmentValue(const Memory& mem, uint16_t segment, std::string_view name) {
  constexpr uint32_t kEnvironmentBytes = 0x8000;
  if (segment == 0) return std::nullopt;
  uint32_t at = 0;
  while (at < kEnvironmentBytes) {
    // The limit shrinks as `at` grows, so an unterminated string cannot carry the scan past 32 KB.
    const std::string entry = mem.ReadAsciiz(FarPtr{segment, uint16_t(at)}, kEnvironmentBytes - at);
    if (entry.empty()) break;
    // Looking for PATH, "PATH=C:\DOS" matches because '=' is at index 4, while "PATHEXT=.COM" has
    // 'E' there.
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0)
      return entry.substr(name.size() + 1);
    at += uint32_t(entry.size()) + 1;
  }
  return std::nullopt;
}

std::vector<std::string> SearchDirectories(std::string_view path) {
  std::vector<std::string> dirs;
  size_t start = 0;
  while (start < path.size()) {
    // The last entry has no ';' behind it; min turns the npos from find into the end of the path.
    const size_t end = std::min(path.find(';', start), path.size());
    if (end > start) {
      std::string dir(path.substr(start, end - start));
      // "D:" gets no backslash, since that would turn the drive's current directory into its root.
      if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
      dirs.push_back(std::move(dir));
    }
    start = end + 1;
  }
  return dirs;
}

FarPtr ProgramContext::AddRoutine(std::string description, Routine routine) {
  const std::optional<FarPtr> at = HeapAlloc(kRoutineBytes);
  // The next line dereferences `at`, so this relies on Fault not returning.
  if (!at) machine.Fault("machine fault: no heap left for a routine of " + program_path);
  RegisterRoutine(*at, std::move(description), std::move(routine));
  return *at;
}

std::unique_ptr<RoutineArena> ProgramContext::NewRoutineArena(uint16_t bytes, std::string owner) {
  const std::optional<FarPtr> at = HeapAlloc(bytes);
  if (!at) machine.Fault("machine fault: no heap left for the routines of " + program_path);
  auto arena = std::make_unique<RoutineArena>(machine, *at, bytes, std::move(owner));
  arena->HoldWhileCallable(shared_from_this());
  return arena;
}

void ProgramContext::RegisterRoutine(FarPtr at, std::string description, Routine routine) {
  // Linear addresses are compared because different segment:offset pairs can name the same byte.
  // The whole slot has to fit, not just its first byte.
  const uint32_t lo = uint32_t(psp) << 4, hi = uint32_t(BlockEnd()) << 4;
  if (at.Linear() < lo || at.Linear() + kRoutineBytes > hi)
    machine.Fault("machine fault: " + program_path + " registers " + description + " at " +
                  at.ToString() + ", outside its memory block");
  // The routine holds the context (and through it the program instance):
  // both live while the routine can still be called.
  Routine held = [self = shared_from_this(), r = std::move(routine)](Regs& rr) {
    return r(rr);
  };
  routines_.push_back(machine.Register(at, program_path, std::move(description), std::move(held)));
}

}  // namespace pc::dos
