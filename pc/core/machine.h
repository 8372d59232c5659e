// The machine core: memory, the port bus, the interrupt controller, virtual
// time, native routine dispatch, and the guest thread with its baton.
//
// Guest code (BIOS, DOS and every program) runs on one guest thread. The
// harness or the front end runs on another; the two hand a baton back and
// forth and never run at once. Hardware interrupts are delivered only at
// interrupt points: each software interrupt, each port access and each
// machine wait, while the current register image has IF set and the
// interrupt controller allows it.
//
// Real x86 code runs beside the native routines (machine_code.cpp): memory
// that DOS gave a real program holds code the CPU executes, in slices
// between interrupt points, with virtual time growing with every
// instruction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pc/core/clock.h"
#include "pc/core/cpu.h"
#include "pc/core/far_ptr.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"
#include "pc/core/port_bus.h"
#include "pc/core/regs.h"
#include "pc/core/routines.h"
#include "pc/core/unwind.h"

namespace pc {

inline constexpr uint8_t kIretOpcode = 0xCF;
// Where x86 code called from native code returns to: the machine's own
// routine slot in the ROM segment. Reaching it ends the run the call started.
inline constexpr FarPtr kCodeReturnPoint{0xF000, 0xE600};

// How fast the CPU runs in virtual time: `cycles` timer input cycles for
// every `instructions` instructions it executes.
struct CpuRate {
  uint32_t cycles = 1;
  uint32_t instructions = 1;
};

// What stopped a run of the guest (the answer of RunUntilIdle).
enum class GuestState {
  NotStarted,
  Running,   // holds the baton
  Idle,      // waits for input and nothing outside the PC is scheduled
  Budget,    // the virtual-time budget of this run is used up
  Off,       // powered off, or the guest's main routine returned
  Faulted,   // stopped by a machine fault; see fault()
};

class Machine {
 public:
  explicit Machine(ClockMode mode = ClockMode::Manual);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& mem() { return mem_; }
  const Memory& mem() const { return mem_; }
  PortBus& ports() { return ports_; }
  Pic& pic() { return pic_; }
  Scheduler& scheduler() { return scheduler_; }
  RoutineTable& routines() { return routines_; }
  ClockMode clock_mode() const { return clock_mode_; }

  // ---- Native routines and the vector table --------------------------------
  // Registers `routine` at `at` (writing a 4-byte callback marker there) and
  // returns the handle that gives it back.
  RoutineHandle Register(FarPtr at, std::string owner, std::string description, Routine routine);
  // Releasing memory [first, last] (linear) unregisters its routines.
  void ReleaseRoutines(uint32_t first, uint32_t last) { routines_.RemoveRange(first, last); }
  FarPtr Vector(uint8_t n) const { return mem_.ReadFar(FarPtr{0, uint16_t(n * 4)}); }
  void SetVector(uint8_t n, FarPtr handler) { mem_.WriteFar(FarPtr{0, uint16_t(n * 4)}, handler); }

  // ---- CPU operations for native guest code -------------------------------
  // A call made while the model unwinds (from a destructor) never lets a
  // second unwind escape: it returns carry set, AX = 1Fh instead.
  // INT n: push flags, CS, IP; clear IF and TF; call the vector.
  void Int(uint8_t n, Regs& r);
  // PUSHF, CLI, CALL FAR target: the target finds an ordinary interrupt frame
  // (calling a previous handler as an interrupt; calling a service entry).
  void CallAsInterrupt(FarPtr target, Regs& r);
  // CALL FAR target with the current flags (the target returns with RETF).
  void CallFar(FarPtr target, Regs& r);
  void Push16(Regs& r, uint16_t v) {
    r.sp = uint16_t(r.sp - 2);
    mem_.Write16(FarPtr{r.ss, r.sp}, v);
  }
  uint16_t Pop16(Regs& r) {
    const uint16_t v = mem_.Read16(FarPtr{r.ss, r.sp});
    r.sp = uint16_t(r.sp + 2);
    return v;
  }

  // CLI/STI act on the register image of the innermost running routine.
  void Cli() {
    if (current_) current_->SetFlag(flag::Interrupt, false);
  }
  void Sti() {
    if (current_) current_->SetFlag(flag::Interrupt, true);
  }
  bool InterruptsEnabled() const { return current_ && current_->intf(); }

  // Port access (each one an interrupt point and one bus cycle of time).
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  uint16_t InWord(uint16_t port);
  void OutWord(uint16_t port, uint16_t value);

  // Delivers a pending hardware interrupt if IF is set and the controller
  // allows. Most interrupt points have nothing to do; that test is inline.
  void InterruptPoint() {
    if (clock_mode_ == ClockMode::Manual && now_ < budget_until_ && !power_off_.load() && !fault_pending_ &&
        !scheduler_.Due(now_) && !(current_ && current_->intf() && pic_.Pending()))
      return;
    InterruptPointWork();
  }

  // ---- Real x86 code ---------------------------------------------------------
  using CpuFactory = std::function<std::unique_ptr<cpu::Cpu>(Memory&, cpu::CpuHost&)>;
  // Gives the machine a CPU (made when x86 code first runs). Without one,
  // only native routines run.
  void InstallCpu(CpuFactory make, CpuRate rate);
  bool has_cpu() const { return bool(make_cpu_); }
  void SetCpuRate(CpuRate rate) { cpu_rate_ = rate; }
  CpuRate cpu_rate() const { return cpu_rate_; }
  // Which memory holds x86 code (DOS answers: the blocks of real programs).
  // A call, jump or interrupt to an address without a routine runs the CPU
  // there if this says so; anything else stays a machine fault.
  void SetCodeMemory(std::function<bool(FarPtr)> holds_code) { holds_code_ = std::move(holds_code); }
  bool HoldsCode(FarPtr at) const { return make_cpu_ && holds_code_ && holds_code_(at); }
  // Called when x86 code stops on an instruction the CPU cannot run (its
  // address given): DOS ends the program that owns the code there instead
  // of the whole machine faulting. If it returns, the machine faults.
  void SetBadCodeHandler(std::function<void(FarPtr)> handler) { bad_code_ = std::move(handler); }
  // Runs x86 code from r.cs:r.ip (a program's entry point) until the model
  // unwinds: the program's exit, a power-off or a fault.
  void RunCode(Regs& r);
  // Instructions the CPU has executed so far.
  uint64_t executed() const { return cpu_ ? cpu_->executed() : 0; }
  // Where x86 code stands, as a native routine it called (directly or
  // through other native code) sees it: the CPU's registers and counts. Two
  // marks at the same check of a loop with instructions run between them
  // but the same changes and registers mean the loop's pass changed no
  // register, no memory byte and no port: until an event it can only do the
  // same again.
  struct CodeMark {
    uint64_t executed = 0;
    uint64_t changes = 0;  // cpu::Cpu::changes
    Regs regs;
  };
  CodeMark code_mark() const {
    return cpu_ ? CodeMark{cpu_->executed(), cpu_->changes(), cpu_->regs()} : CodeMark{};
  }
  // Whether a program's x86 code runs underneath (RunCode), not only x86
  // handlers native code called.
  bool RunningProgramCode() const;

  // Makes `r` the register image that CLI/STI and interrupt points see while
  // the scope lives (a program's main routine opens one for its registers).
  class Context {
   public:
    Context(Machine& m, Regs& r) : m_(m), saved_(m.current_) { m.current_ = &r; }
    ~Context() { m_.current_ = saved_; }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

   private:
    Machine& m_;
    Regs* saved_;
  };
  Regs* current_regs() const { return current_; }
  // A copy of the innermost register image (a blank one outside any
  // context): what guest code starts from for a call of its own, so the
  // call runs on the current stack.
  Regs CallerRegs() const { return current_ ? *current_ : Regs{}; }

  // ---- Time ------------------------------------------------------------------
  Cycles Now() const { return now_; }
  // Lets `cycles` of virtual time pass, delivering interrupts as they fall
  // due (a busy wait of the guest becomes this). Never idle.
  void Sleep(Cycles cycles);
  void SleepMs(double ms) { Sleep(MsToCycles(ms)); }
  // Waits for the next event (a timer tick, a typed key...). In manual mode,
  // when nothing outside the PC is scheduled, the guest is idle: the baton
  // goes to the harness until it types, advances time or powers off.
  void WaitForEvent();

  // ---- Guest work ------------------------------------------------------------
  // Services that do something for their caller (screen output, DOS calls
  // other than the status and clock checks of a wait loop) count here. The
  // keyboard BIOS tells a program that does nothing but poll for a key from
  // one that works between its checks by this count.
  void NoteWork() { ++work_; }
  uint64_t work() const { return work_; }

  // ---- Resume points ---------------------------------------------------------
  // Runs body(token); ResumeTo(token) from anywhere inside unwinds back here
  // and makes RunResumable return true. Returns false after a normal return.
  bool RunResumable(const std::function<void(uint64_t token)>& body);
  [[noreturn]] void ResumeTo(uint64_t token);

  // ---- Faults ----------------------------------------------------------------
  // Stops the machine with a report; unwinds the guest thread.
  [[noreturn]] void Fault(const std::string& report);
  const std::string& fault() const { return fault_; }

  // ---- Guest thread and baton (host side) -----------------------------------
  // Starts the guest thread running main; it holds the baton once the host
  // calls RunUntilIdle (manual mode) or at once (real-time mode).
  void Start(std::function<void(Machine&)> main);
  // Manual mode: runs the guest until it is idle, its time budget is used up,
  // it stops or faults. budget_ms limits the virtual time of this run.
  GuestState RunUntilIdle(double budget_ms = 600000.0);
  // Manual mode: lets ms of virtual time pass for the guest, then runs it to idle.
  GuestState AdvanceTime(double ms);
  // Powers off from any state and joins the guest thread.
  void PowerOff();
  GuestState state() const { return state_; }

  // Real-time mode: runs fn on the host thread while the guest is held at an
  // interrupt point or asleep, then wakes the guest (new input may be waiting).
  void WithBaton(const std::function<void()>& fn);
  // WithBaton that gives up after `wait` when the guest does not reach an
  // interrupt point (a runaway program): false, and fn did not run. The
  // host stays responsive whatever the guest does.
  bool TryWithBaton(const std::function<void()>& fn, std::chrono::milliseconds wait);
  // Real-time mode: virtual time runs `factor` times as fast as the host
  // clock from now on (call inside WithBaton once the guest runs).
  void SetSpeed(double factor);
  double speed() const { return speed_; }

 private:
  // AX of a guest call cut short by an unwind inside an unwind: general failure.
  static constexpr uint16_t kCutShortError = 0x001F;
  template <class Body>
  void GuestCall(Regs& r, Body body);  // runs a guest call; see machine.cpp
  // Runs what lies at `target` with its frame on r's stack. From native
  // code, x86 code there runs as a nested call of the CPU; from the CPU
  // (`in_cpu`), the CPU simply goes on there.
  void Dispatch(FarPtr target, Regs& r, uint8_t via_vector, bool via_int, bool in_cpu = false);
  // What Dispatch does after a routine's tail jump, or when no routine is at
  // `target` (x86 code, an IRET byte, a fault).
  void DispatchFurther(FarPtr target, Regs& r, uint8_t via_vector, bool via_int, bool in_cpu,
                       RoutineRef jumped_entry, FarPtr jumped_at);
  Exit RunRoutine(RoutineEntry& entry, FarPtr at, Regs& r) {
    r.cs = at.segment;
    r.ip = at.offset;
    Context scope(*this, r);
    return entry.routine(r);
  }
  // The frame of an interrupt or a far call: IP, CS and the flags word from
  // SS:SP up (one store when it does not wrap). Every call pays them.
  void PushInterruptFrame(Regs& r, uint16_t flags) {
    const uint16_t frame[3] = {r.ip, r.cs, flags};
    if (uint8_t* at = mem_.Contiguous(FarPtr{r.ss, uint16_t(r.sp - sizeof frame)}, sizeof frame)) {
      std::memcpy(at, frame, sizeof frame);
      r.sp = uint16_t(r.sp - sizeof frame);
      return;
    }
    Push16(r, flags);
    Push16(r, r.cs);
    Push16(r, r.ip);
  }
  void PushCallFrame(Regs& r) {
    Push16(r, r.cs);
    Push16(r, r.ip);
  }
  void PopFrame(Exit::Kind kind, Regs& r) {
    uint16_t frame[3];
    if (const uint8_t* at = mem_.Contiguous(FarPtr{r.ss, r.sp}, sizeof frame)) {
      std::memcpy(frame, at, sizeof frame);
      r.ip = frame[0];
      r.cs = frame[1];
      if (kind == Exit::Kind::Iret) r.flags = frame[2];
      r.sp = uint16_t(r.sp + (kind == Exit::Kind::Retf ? 4 : 6));
      return;
    }
    r.ip = Pop16(r);
    r.cs = Pop16(r);
    if (kind == Exit::Kind::Iret) {
      r.flags = Pop16(r);
    } else if (kind == Exit::Kind::Retf2) {
      r.sp = uint16_t(r.sp + 2);
    }
  }
  void InterruptPointWork();
  void RunDueEvents(Cycles limit);
  void GuestYield();             // at interrupt points: honour power-off, host requests, budget
  void BecomeIdle(GuestState why);  // manual mode: give the baton to the host
  void RealTimeCatchUp();
  Cycles HostCycles() const;  // real-time mode: virtual time the host clock stands for
  std::chrono::steady_clock::time_point HostDeadline(Cycles at) const;
  void GuestMain(std::function<void(Machine&)> main);

  // x86 code (machine_code.cpp).
  struct CodeRun;
  class CpuBridge final : public cpu::CpuHost {
   public:
    explicit CpuBridge(Machine& m) : m_(m) {}
    bool SoftwareInterrupt(uint8_t n, Regs& r) override { return m_.CodeInterrupt(n, r); }
    bool InvalidOpcode(Regs& r) override { return m_.CodeTrap(r); }
    uint8_t In(uint16_t port) override { return m_.CodeIn(port); }
    void Out(uint16_t port, uint8_t value) override { m_.CodeOut(port, value); }

   private:
    Machine& m_;
  };
  cpu::Cpu& TheCpu();
  void CallCode(FarPtr target, Regs& r);  // native code calls x86 code: a nested run
  void RunSlices(Regs& r, bool call);
  uint64_t SliceBudget(const Regs& at) const;
  void SliceEnd(cpu::Cpu& cpu);
  void Halt(cpu::Cpu& cpu);
  void PaceToHost();
  void AccountInstructions();
  bool CodeInterrupt(uint8_t n, Regs& r);
  bool CodeTrap(Regs& r);
  uint8_t CodeIn(uint16_t port);
  void CodeOut(uint16_t port, uint8_t value);
  [[noreturn]] void NoCode(FarPtr target, uint8_t via_vector, bool via_int, const std::string& jump_from);

  Memory mem_;
  PortBus ports_;
  Pic pic_;
  Scheduler scheduler_;
  RoutineTable routines_;
  ClockMode clock_mode_;

  Regs* current_ = nullptr;
  Cycles now_ = 0;
  int irq_depth_ = 0;
  uint64_t irqs_delivered_ = 0;
  uint64_t work_ = 0;

  // x86 code.
  CpuFactory make_cpu_;
  CpuRate cpu_rate_;
  std::function<bool(FarPtr)> holds_code_;
  std::function<void(FarPtr)> bad_code_;
  CpuBridge cpu_bridge_{*this};
  std::unique_ptr<cpu::Cpu> cpu_;
  uint64_t accounted_ = 0;         // instructions already turned into virtual time
  uint64_t rate_remainder_ = 0;    // the fraction of a cycle they left
  CodeRun* code_run_ = nullptr;    // the innermost run of the CPU
  uint64_t next_resume_token_ = 1;
  std::string fault_;
  bool fault_pending_ = false;  // a fault inside an unwind, raised again after it

  // Baton.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::unique_lock<std::mutex>* guest_lock_ = nullptr;  // held by the guest thread while it runs
  bool guest_turn_ = false;
  std::atomic<bool> power_off_{false};
  std::atomic<bool> host_waiting_{false};
  bool host_poked_ = false;  // real-time: host changed something; wake a sleeping guest
  Cycles advance_until_ = 0;
  Cycles budget_until_ = 0;
  std::atomic<GuestState> state_{GuestState::NotStarted};
  std::thread guest_;
  // Real-time mode: host time that corresponds to virtual time 0.
  std::chrono::steady_clock::time_point epoch_;
  Cycles epoch_cycles_ = 0;  // virtual time at epoch_
  double speed_ = 1.0;
};

}  // namespace pc
