// The PC model's own unwinding. Only the model throws and catches these:
// they carry control across native guest frames the way a DOS exit, a
// power-off, a machine fault or an abandoned pop-up does on a PC. Guest code
// never catches them (no catch (...) without rethrow in guest code).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct Unwind {
  virtual ~Unwind() = default;
};

// The machine is being switched off; unwinds the whole guest thread.
struct PowerOffUnwind : Unwind {};

// The guest jumped somewhere the machine cannot run; unwinds the whole guest
// thread and leaves the report in Machine::fault().
struct FaultUnwind : Unwind {};

// Continue at a resume point registered with Machine::RunResumable (the
// resident manager abandons a pop-up this way; DOS ends a program this way).
struct ResumeUnwind : Unwind {
  explicit ResumeUnwind(uint64_t t) : token(t) {}
  uint64_t token;
};

}  // namespace pc
