// A real-mode x86 CPU that runs guest code on the model's memory.
//
// The CPU knows nothing of the machine: it executes instructions on a
// Memory and asks its CpuHost about everything outside the processor —
// software interrupts the host may serve itself, invalid opcodes (where
// native routines keep their markers), and port reads and writes. A run
// ends at the instruction budget, at HLT, at an invalid opcode the host
// does not take, or when a callback asks for it; the budget counts
// instructions exactly, so the machine can turn them into virtual time.
#pragma once

#include <cstdint>

#include "pc/core/memory.h"
#include "pc/core/regs.h"

namespace pc::cpu {

// Whose view of the real-mode details where the two generations differ,
// the ones programs test to tell which processor they run on: PUSHF shows
// flags bits 12-15 set on an 8086/8088 and clear on a 286; PUSH SP pushes
// the decremented SP on an 8086 and the value before on a 286.
enum class Model : uint8_t { P8086, P286 };

enum class Stop : uint8_t {
  Budget,         // the instruction budget is used up
  Halted,         // HLT executed; CS:IP is after it
  Requested,      // a callback called RequestStop; CS:IP is after that instruction
  InvalidOpcode,  // an invalid opcode the host did not take; CS:IP is at it
  WordAtFFFF,     // a word access at offset FFFFh, which an 8086 wraps inside
                  // its segment and this engine cannot; CS:IP is at the instruction
};

struct RunResult {
  Stop stop = Stop::Budget;
  uint64_t executed = 0;  // instructions this run completed
};

class CpuHost {
 public:
  virtual ~CpuHost() = default;
  // INT n executed; `r` has CS:IP after the instruction and the flags as
  // the code left them. true: the host served it and the CPU goes on with
  // `r`. false: the CPU takes the vector from the table in memory.
  virtual bool SoftwareInterrupt(uint8_t n, Regs& r) = 0;
  // An invalid opcode at r.cs:r.ip. true: the host handled it and the CPU
  // goes on with `r`; false: the run ends with Stop::InvalidOpcode.
  virtual bool InvalidOpcode(Regs& r) = 0;
  // Byte port access; word accesses are two byte accesses, low port first.
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

class Cpu {
 public:
  virtual ~Cpu() = default;
  virtual Regs regs() const = 0;
  virtual void set_regs(const Regs& r) = 0;
  // Runs at most `budget` instructions from the current CS:IP. A host
  // callback may start a nested run on the same CPU (after set_regs); its
  // instructions count against the outer run's budget too (a budget is a
  // slice of time), and the registers the callback leaves in its `r` are
  // what the outer run continues with. An exception thrown
  // by a callback ends the run and leaves Run after the engine is out of
  // its own frames.
  virtual RunResult Run(uint64_t budget) = 0;
  // From inside a callback: end the current run after this instruction.
  virtual void RequestStop() = 0;
  // Instructions executed since the CPU was made, over all runs.
  virtual uint64_t executed() const = 0;
  // What the code did to the world outside the processor since the CPU was
  // made: memory bytes its stores changed (a store of the value already
  // there changes nothing) and port accesses. Equal counts and registers
  // around a pass of a loop mean the pass left everything as it found it.
  virtual uint64_t changes() const = 0;
};

}  // namespace pc::cpu
