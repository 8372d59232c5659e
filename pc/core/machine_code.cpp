// Real x86 code on the machine. The CPU runs in slices: each ends at the
// next scheduler event (or after kMaxSlice instructions), turns the
// instructions executed into virtual time and is an interrupt point, where
// due events run, the host gets its turn and a pending hardware interrupt is
// delivered if the CPU's IF is set. Inside a slice nothing but the CPU runs:
// port accesses never deliver an interrupt in the middle of an instruction.
//
// x86 code reaching a native routine (by INT n, a far call or jump to its
// marker) runs the routine directly and applies its Exit to the CPU's
// registers. Native code calling x86 code (Int, CallAsInterrupt, CallFar,
// a hardware interrupt delivered to an x86 handler) starts a nested run: the
// frame's return address is replaced by kCodeReturnPoint, and the run ends
// when the CPU gets there; the caller then sees its own return address
// popped. The engine keeps the model's unwinding out of its own frames, so a
// program's exit inside any of this unwinds as it does for native code.
#include <algorithm>

#include "pc/core/machine.h"

namespace pc {

namespace {
// Instructions in a slice at most: about 7 ms of an AT, so the host gets
// its turn and a real-time run paces itself finely enough.
constexpr uint64_t kMaxSlice = 8192;
// While IF is clear and a request waits, the CPU steps one instruction at a
// time, so the request comes right after an STI, as on a real PC.
constexpr uint64_t kShortSlice = 1;
}  // namespace

// One run of the CPU on the C stack: a program's (from its entry point) or
// a call from native code, which ends at the return point.
struct Machine::CodeRun {
  CodeRun* outer = nullptr;
  bool call = false;
  bool returned = false;
};

void Machine::InstallCpu(CpuFactory make, CpuRate rate) {
  make_cpu_ = std::move(make);
  cpu_rate_ = rate;
}

cpu::Cpu& Machine::TheCpu() {
  if (!cpu_) {
    cpu_ = make_cpu_(mem_, cpu_bridge_);
    accounted_ = cpu_->executed();
  }
  return *cpu_;
}

void Machine::RunCode(Regs& r) {
  if (!make_cpu_) Fault("machine fault: x86 code at " + FarPtr{r.cs, r.ip}.ToString() + ", and this PC has no CPU");
  RunSlices(r, false);
}

bool Machine::RunningProgramCode() const {
  for (const CodeRun* run = code_run_; run; run = run->outer)
    if (!run->call) return true;
  return false;
}

void Machine::CallCode(FarPtr target, Regs& r) {
  const FarPtr frame{r.ss, r.sp};
  const FarPtr back{mem_.Read16(frame.Plus(2)), mem_.Read16(frame)};
  mem_.Write16(frame, kCodeReturnPoint.offset);
  mem_.Write16(frame.Plus(2), kCodeReturnPoint.segment);
  r.cs = target.segment;
  r.ip = target.offset;
  RunSlices(r, true);
  r.cs = back.segment;
  r.ip = back.offset;
}

void Machine::RunSlices(Regs& r, bool call) {
  cpu::Cpu& cpu = TheCpu();
  CodeRun run;
  run.outer = code_run_;
  run.call = call;
  code_run_ = &run;
  struct Innermost {
    Machine& m;
    CodeRun* outer;
    ~Innermost() { m.code_run_ = outer; }
  } restore{*this, run.outer};
  cpu.set_regs(r);
  for (;;) {
    const cpu::RunResult result = cpu.Run(SliceBudget(r));
    AccountInstructions();
    if (run.returned) break;
    switch (result.stop) {
      case cpu::Stop::Budget:
      case cpu::Stop::Requested:
        SliceEnd(cpu);
        break;
      case cpu::Stop::Halted:
        Halt(cpu);
        break;
      case cpu::Stop::InvalidOpcode: {
        const Regs at = cpu.regs();
        if (bad_code_) bad_code_(FarPtr{at.cs, at.ip});
        Fault("machine fault: invalid opcode at " + FarPtr{at.cs, at.ip}.ToString());
      }
      case cpu::Stop::WordAtFFFF: {
        const Regs at = cpu.regs();
        Fault("machine fault: a word access at offset FFFFh by the instruction at " + FarPtr{at.cs, at.ip}.ToString() +
              " (this CPU cannot wrap it inside the segment)");
      }
    }
    r = cpu.regs();
  }
  r = cpu.regs();
}

uint64_t Machine::SliceBudget(const Regs& at) const {
  uint64_t n = kMaxSlice;
  const Cycles next = scheduler_.NextTime();
  if (next <= now_) {
    n = 1;
  } else {
    const Cycles cycles = next - now_;
    // Enough instructions to reach the event (rounded up), no more.
    if (cycles < kMaxSlice * cpu_rate_.cycles) {
      const uint64_t need = (cycles * cpu_rate_.instructions + cpu_rate_.cycles - 1) / cpu_rate_.cycles;
      n = std::clamp<uint64_t>(need, 1, kMaxSlice);
    }
  }
  if (!at.intf() && pic_.Pending()) n = std::min(n, kShortSlice);
  return n;
}

void Machine::AccountInstructions() {
  if (!cpu_) return;
  const uint64_t done = cpu_->executed();
  const uint64_t total = (done - accounted_) * cpu_rate_.cycles + rate_remainder_;
  accounted_ = done;
  now_ += total / cpu_rate_.instructions;
  rate_remainder_ = total % cpu_rate_.instructions;
}

void Machine::SliceEnd(cpu::Cpu& cpu) {
  Regs at = cpu.regs();
  {
    Context scope(*this, at);
    InterruptPoint();
  }
  if (clock_mode_ == ClockMode::RealTime) PaceToHost();
  // A handler delivered to x86 code ran on this CPU: the interrupted code
  // goes on with its own registers.
  cpu.set_regs(at);
}

void Machine::Halt(cpu::Cpu& cpu) {
  Regs at = cpu.regs();
  {
    Context scope(*this, at);
    // HLT ends with an interrupt; other events only pass the time.
    const uint64_t before = irqs_delivered_;
    while (irqs_delivered_ == before) {
      // Off the guest thread (a test driving the machine directly) no
      // harness passes the time.
      if (!guest_lock_)
        Fault("machine fault: HLT at " + FarPtr{at.cs, uint16_t(at.ip - 1)}.ToString() +
              " off the guest thread");
      WaitForEvent();
    }
  }
  cpu.set_regs(at);
}

// Real-time mode: virtual time that ran ahead of the host clock waits for
// it, so a busy x86 program costs no more of the host than its rate needs.
void Machine::PaceToHost() {
  if (!guest_lock_) return;
  const Cycles ahead_by = MsToCycles(0.5);
  if (now_ <= HostCycles() + ahead_by) return;
  cv_.wait_until(*guest_lock_, HostDeadline(now_),
                 [&] { return power_off_.load() || host_waiting_.load() || host_poked_; });
  host_poked_ = false;
}

// ---- The CPU's host -----------------------------------------------------------

bool Machine::CodeInterrupt(uint8_t n, Regs& r) {
  AccountInstructions();
  const FarPtr target = Vector(n);
  if (!routines_.Find(target.Linear())) {
    // x86 code or an IRET: the CPU takes the vector itself.
    if (HoldsCode(target) || mem_.Read8(target) == kIretOpcode) return false;
    NoCode(target, n, true, {});
  }
  PushInterruptFrame(r, r.flags);
  r.flags &= uint16_t(~(flag::Interrupt | flag::Trap));
  Dispatch(target, r, n, true, true);
  return true;
}

bool Machine::CodeTrap(Regs& r) {
  AccountInstructions();
  const FarPtr at{r.cs, r.ip};
  if (at == kCodeReturnPoint && code_run_ && code_run_->call) {
    code_run_->returned = true;
    cpu_->RequestStop();
    return true;
  }
  if (!routines_.Find(at.Linear())) return false;
  Dispatch(at, r, 0, false, true);
  return true;
}

uint8_t Machine::CodeIn(uint16_t port) {
  AccountInstructions();
  ++now_;
  const uint8_t v = ports_.In(port);
  // A status port polled in a loop: let the events it waits for happen.
  if (scheduler_.NextTime() <= now_) cpu_->RequestStop();
  return v;
}

void Machine::CodeOut(uint16_t port, uint8_t value) {
  AccountInstructions();
  ++now_;
  ports_.Out(port, value);
  // An end of interrupt or an unmasked line may let a request through.
  if (pic_.Pending() || scheduler_.NextTime() <= now_) cpu_->RequestStop();
}

}  // namespace pc
