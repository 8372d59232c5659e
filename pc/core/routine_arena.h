// Hands out routine addresses inside one owner's memory area, one
// kRoutineBytes slot per routine, and keeps their handles: the BIOS in its ROM
// area, DOS in its kernel segment, a program in its own block.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/core/machine.h"

namespace pc {

class RoutineArena {
 public:
  RoutineArena(Machine& m, FarPtr base, uint16_t bytes, std::string owner)
      : m_(m), base_(base), bytes_(bytes), owner_(std::move(owner)) {}

  // Registers the routine at the next free slot and returns its address.
  // Running out of slots is a programming error of the owner: a machine fault.
  FarPtr Add(std::string description, Routine routine) {
    if (used_ + kRoutineBytes > bytes_) m_.Fault("routine area of " + owner_ + " is full");
    const FarPtr at = base_.Plus(used_);
    used_ = uint16_t(used_ + kRoutineBytes);
    if (std::shared_ptr<void> keeper = keeper_.lock())
      routine = [keeper, held = std::move(routine)](Regs& r) { return held(r); };
    handles_.push_back(m_.Register(at, owner_, std::move(description), std::move(routine)));
    return at;
  }
  void ReleaseAll() { handles_.clear(); used_ = 0; }
  // Routines added from now on hold `keeper` (the owner's program context)
  // while they can be called: when the owner's memory is released under a
  // routine that is still running (a resident program unloading itself from
  // inside its own handlers), the owner lives on until that routine returns.
  // The arena keeps only a weak reference, so it never keeps its owner alive.
  void HoldWhileCallable(const std::shared_ptr<void>& keeper) { keeper_ = keeper; }

 private:
  Machine& m_;
  FarPtr base_;
  uint16_t bytes_;
  std::string owner_;
  uint16_t used_ = 0;
  std::vector<RoutineHandle> handles_;
  std::weak_ptr<void> keeper_;
};

}  // namespace pc
