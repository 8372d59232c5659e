// Native routines registered at real addresses.
//
// Every entry point the PC can reach (BIOS and DOS handlers, a program's
// hooks, a service entry) is a native routine at a real address inside its
// owner's memory. The vector table holds those addresses, so chains, saved
// previous vectors and "is my handler on top" tests are all real.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pc/core/far_ptr.h"
#include "pc/core/regs.h"

namespace pc {

class Machine;

// How a routine leaves: the return instruction it would end with.
struct Exit {
  enum class Kind {
    Iret,   // pop IP, CS and the caller's flags
    Retf2,  // pop IP and CS, drop the flags word: the routine's own flags reach the caller
    Retf,   // pop IP and CS only: a flags word pushed by INT stays on the stack (INT 25h/26h)
    Jump,   // continue at `target` with the frame untouched (tail jump to a previous handler)
  };
  Kind kind = Kind::Iret;
  FarPtr target{};

  static constexpr Exit Iret() { return {Kind::Iret, {}}; }
  static constexpr Exit Retf2() { return {Kind::Retf2, {}}; }
  static constexpr Exit Retf() { return {Kind::Retf, {}}; }
  static constexpr Exit JumpTo(FarPtr target) { return {Kind::Jump, target}; }
};

using Routine = std::function<Exit(Regs&)>;

// Bytes a registered routine occupies in memory (a callback marker the
// machine writes, so the address is not mistaken for free memory).
inline constexpr uint16_t kRoutineBytes = 4;

struct RoutineEntry {
  FarPtr address;
  std::string owner;
  std::string description;
  Routine routine;
};

class RoutineTable;

// Gives its routine back when destroyed (RAII).
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineTable* table, std::shared_ptr<RoutineEntry> entry)
      : table_(table), entry_(std::move(entry)) {}
  RoutineHandle(RoutineHandle&& o) noexcept { *this = std::move(o); }
  RoutineHandle& operator=(RoutineHandle&& o) noexcept;
  RoutineHandle(const RoutineHandle&) = delete;
  RoutineHandle& operator=(const RoutineHandle&) = delete;
  ~RoutineHandle() { Release(); }
  void Release();
  bool active() const { return table_ != nullptr; }

 private:
  RoutineTable* table_ = nullptr;
  std::weak_ptr<RoutineEntry> entry_;
};

class RoutineTable {
 public:
  // Registers a routine; a routine already at that linear address is replaced.
  void Add(std::shared_ptr<RoutineEntry> entry);
  void Remove(uint32_t linear);
  // Removes the entry only if it is still the one registered there.
  void Remove(const std::shared_ptr<RoutineEntry>& entry);
  // Removes every routine whose address lies in [first, last] (linear):
  // what happens when DOS releases the owner's memory block.
  size_t RemoveRange(uint32_t first, uint32_t last);
  std::shared_ptr<RoutineEntry> Find(uint32_t linear) const;
  size_t size() const { return entries_.size(); }

 private:
  std::map<uint32_t, std::shared_ptr<RoutineEntry>> entries_;
};

}  // namespace pc
