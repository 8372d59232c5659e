#include "pc/core/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

namespace pc {

namespace {
constexpr Cycles kNever = std::numeric_limits<Cycles>::max();
// Marker written where a native routine lives: an invalid opcode followed by
// two bytes, so the address never looks like free memory or an IRET.
constexpr uint8_t kRoutineMarker[kRoutineBytes] = {0xFE, 0x38, 0x00, 0x00};

std::string Hex2(unsigned v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}
}  // namespace

Machine::Machine(ClockMode mode) : clock_mode_(mode), epoch_(std::chrono::steady_clock::now()) {
  ports_.Attach(Pic::kCommandPort, Pic::kDataPort, &pic_);
  // Where x86 code called from native code returns: a marker the CPU traps
  // on, and no routine (native code reaching it is a machine fault).
  mem_.WriteBytes(kCodeReturnPoint, kRoutineMarker);
}

Machine::~Machine() { PowerOff(); }

RoutineHandle Machine::Register(FarPtr at, std::string owner, std::string description,
                                Routine routine) {
  auto entry = std::make_shared<RoutineEntry>(
      RoutineEntry{at, std::move(owner), std::move(description), std::move(routine)});
  mem_.WriteBytes(at, kRoutineMarker);
  routines_.Add(entry);
  return RoutineHandle(&routines_, std::move(entry));
}

// ---- CPU operations ---------------------------------------------------------

// A guest call made while the model unwinds (a destructor closing a file as
// a power-off or a program's exit passes through) runs as far as it can. An
// unwind started inside such a call must not leave it: an exception escaping
// a destructor during unwinding ends the host process. The call stops there
// instead and returns to its caller as a failed DOS call does (carry set,
// AX = 1Fh general failure, the other registers as they were); the unwind
// already under way goes on. A power-off stays pending and a fault is raised
// again at the next interrupt point outside the unwind.
//
// Whether another unwind is under way is asked only when one reaches the
// call (inside the handler, the caught one no longer counts as uncaught): a
// call that returns normally pays only for the copy of its registers, made
// one register at a time (CopyRegs: the caller has just written some).
template <class Body>
void Machine::GuestCall(Regs& r, Body body) {
  const Regs before = CopyRegs(r);
  try {
    body();
  } catch (FaultUnwind&) {
    if (std::uncaught_exceptions() == 0) throw;
    fault_pending_ = true;
    r = before;
    r.ax = kCutShortError;
    r.set_cf(true);
  } catch (Unwind&) {
    if (std::uncaught_exceptions() == 0) throw;
    r = before;
    r.ax = kCutShortError;
    r.set_cf(true);
  }
}

void Machine::Int(uint8_t n, Regs& r) {
  GuestCall(r, [&] {
    InterruptPoint();
    PushInterruptFrame(r, r.flags);
    r.flags &= uint16_t(~(flag::Interrupt | flag::Trap));
    Dispatch(Vector(n), r, n, true);
  });
}

void Machine::CallAsInterrupt(FarPtr target, Regs& r) {
  GuestCall(r, [&] {
    PushInterruptFrame(r, r.flags);
    r.flags &= uint16_t(~(flag::Interrupt | flag::Trap));
    Dispatch(target, r, 0, false);
  });
}

void Machine::CallFar(FarPtr target, Regs& r) {
  GuestCall(r, [&] {
    PushCallFrame(r);
    Dispatch(target, r, 0, false);
  });
}

// The common cases first: a routine that returns, and routines that end in
// a tail jump to another routine (a hook passing a call on to the handler
// before it). Everything else (x86 code, an IRET byte, nothing at all) goes
// on in DispatchFurther, told which routine jumped last.
void Machine::Dispatch(FarPtr target, Regs& r, uint8_t via_vector, bool via_int, bool in_cpu) {
  RoutineRef entry = routines_.Find(target.Linear());
  if (!entry) {
    DispatchFurther(target, r, via_vector, via_int, in_cpu, {}, {});
    return;
  }
  Exit exit = RunRoutine(*entry, target, r);
  while (exit.kind == Exit::Kind::Jump) [[unlikely]] {
    RoutineRef next = routines_.Find(exit.target.Linear());
    if (!next) {
      DispatchFurther(exit.target, r, via_vector, via_int, in_cpu, std::move(entry), target);
      return;
    }
    target = exit.target;
    entry = std::move(next);
    exit = RunRoutine(*entry, target, r);
  }
  PopFrame(exit.kind, r);
}

// `jumped_entry` is the routine that jumped last (null when none did), named
// only if the jump ends in a fault.
void Machine::DispatchFurther(FarPtr target, Regs& r, uint8_t via_vector, bool via_int, bool in_cpu,
                              RoutineRef jumped_entry, FarPtr jumped_at) {
  bool jumped = bool(jumped_entry);
  for (;;) {
    RoutineRef entry = routines_.Find(target.Linear());
    Exit exit;
    if (entry) {
      exit = RunRoutine(*entry, target, r);
    } else if (HoldsCode(target)) {
      // x86 code pops the frame itself.
      if (in_cpu) {
        r.cs = target.segment;
        r.ip = target.offset;
      } else {
        CallCode(target, r);
      }
      return;
    } else if (mem_.Read8(target) == kIretOpcode) {
      exit = Exit::Iret();
    } else {
      std::string from;
      if (jumped) from = jumped_entry ? jumped_entry->description + " at " + jumped_at.ToString() : jumped_at.ToString();
      NoCode(target, via_vector, via_int, from);
    }
    if (exit.kind != Exit::Kind::Jump) {
      PopFrame(exit.kind, r);
      return;
    }
    jumped = true;
    jumped_entry = std::move(entry);
    jumped_at = target;
    target = exit.target;
  }
}

void Machine::NoCode(FarPtr target, uint8_t via_vector, bool via_int, const std::string& jump_from) {
  std::string report = "machine fault: ";
  report += via_int ? "INT " + Hex2(via_vector) + "h" : std::string("far call");
  if (!jump_from.empty()) report += " (jump from " + jump_from + ")";
  report += " reached " + target.ToString() + ", where there is no code";
  Fault(report);
}


uint8_t Machine::In(uint16_t port) {
  ++now_;
  InterruptPoint();
  return ports_.In(port);
}

void Machine::Out(uint16_t port, uint8_t value) {
  ++now_;
  InterruptPoint();
  ports_.Out(port, value);
}

uint16_t Machine::InWord(uint16_t port) {
  const uint8_t lo = In(port);
  return uint16_t(lo | (In(uint16_t(port + 1)) << 8));
}

void Machine::OutWord(uint16_t port, uint16_t value) {
  Out(port, uint8_t(value));
  Out(uint16_t(port + 1), uint8_t(value >> 8));
}

void Machine::InterruptPointWork() {
  GuestYield();
  if (clock_mode_ == ClockMode::RealTime) RealTimeCatchUp();
  while (scheduler_.RunNext(now_, now_)) {
  }
  while (current_ && current_->intf()) {
    const std::optional<int> irq = pic_.Pending();
    if (!irq) return;
    const uint8_t vector = pic_.Acknowledge(*irq);
    // The handler runs on the interrupted program's stack with a copy of its
    // registers; a correct handler leaves them as it found them.
    Regs frame = *current_;
    PushInterruptFrame(frame, frame.flags);
    frame.flags &= uint16_t(~(flag::Interrupt | flag::Trap));
    ++irq_depth_;
    ++irqs_delivered_;
    struct DepthGuard {
      int& d;
      ~DepthGuard() { --d; }
    } guard{irq_depth_};
    Dispatch(Vector(vector), frame, vector, true);
  }
}

// ---- Time -------------------------------------------------------------------

void Machine::RunDueEvents(Cycles limit) {
  while (scheduler_.RunNext(limit, now_)) InterruptPoint();
}

void Machine::Sleep(Cycles cycles) {
  const Cycles target = now_ + cycles;
  InterruptPoint();
  if (clock_mode_ == ClockMode::RealTime) {
    while (now_ < target) {
      const Cycles next = std::min(scheduler_.NextTime(), target);
      const auto deadline = HostDeadline(next);
      cv_.wait_until(*guest_lock_, deadline, [&] {
        return power_off_.load() || host_waiting_.load() || host_poked_;
      });
      host_poked_ = false;
      InterruptPoint();
    }
    return;
  }
  for (;;) {
    RunDueEvents(target);
    if (scheduler_.NextTime() > target) break;
  }
  if (now_ < target) now_ = target;
  InterruptPoint();
}

void Machine::WaitForEvent() {
  InterruptPoint();
  if (clock_mode_ == ClockMode::RealTime) {
    const Cycles next = scheduler_.NextTime();
    auto deadline = next == kNever ? std::chrono::steady_clock::now() + std::chrono::hours(24)
                                   : HostDeadline(next);
    host_poked_ = false;
    cv_.wait_until(*guest_lock_, deadline, [&] {
      return power_off_.load() || host_poked_ || host_waiting_.load();
    });
    host_poked_ = false;
    InterruptPoint();
    return;
  }
  for (;;) {
    const Cycles next = scheduler_.NextTime();
    const bool may_run = next != kNever && (scheduler_.HasInput() || next <= advance_until_);
    if (may_run) {
      if (next > budget_until_) {
        BecomeIdle(GuestState::Budget);
        continue;
      }
      RunDueEvents(next);
      return;
    }
    if (now_ < advance_until_) now_ = advance_until_;
    BecomeIdle(GuestState::Idle);
    return;
  }
}

Cycles Machine::HostCycles() const {
  const auto elapsed = std::chrono::steady_clock::now() - epoch_;
  return epoch_cycles_ +
         Cycles(double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) *
                double(kTimerHz) * speed_ / 1e9);
}

std::chrono::steady_clock::time_point Machine::HostDeadline(Cycles at) const {
  if (at <= epoch_cycles_) return epoch_;
  return epoch_ + std::chrono::nanoseconds(
                      uint64_t(double(at - epoch_cycles_) * 1e9 / (double(kTimerHz) * speed_)));
}

void Machine::RealTimeCatchUp() {
  const Cycles host = HostCycles();
  if (host > now_) now_ = host;
}

void Machine::SetSpeed(double factor) {
  if (!(factor > 0)) return;
  if (clock_mode_ == ClockMode::RealTime && guest_.joinable()) {
    epoch_cycles_ = std::max(now_, HostCycles());
    epoch_ = std::chrono::steady_clock::now();
  }
  speed_ = factor;
}

// ---- Resume points and faults ----------------------------------------------

bool Machine::RunResumable(const std::function<void(uint64_t token)>& body) {
  const uint64_t token = next_resume_token_++;
  Regs* saved = current_;
  try {
    body(token);
    return false;
  } catch (ResumeUnwind& u) {
    if (u.token != token) throw;
    current_ = saved;
    return true;
  }
}

void Machine::ResumeTo(uint64_t token) { throw ResumeUnwind(token); }

void Machine::Fault(const std::string& report) {
  fault_ = report;
  throw FaultUnwind();
}

// ---- Guest thread and baton --------------------------------------------------

void Machine::GuestYield() {
  if (!guest_lock_) return;  // not on the guest thread (set-up before Start)
  if (power_off_) throw PowerOffUnwind();
  if (fault_pending_ && std::uncaught_exceptions() == 0) throw FaultUnwind();
  if (clock_mode_ == ClockMode::RealTime) {
    if (host_waiting_) {
      cv_.wait(*guest_lock_, [&] { return !host_waiting_.load(); });
      if (power_off_) throw PowerOffUnwind();
    }
  } else if (now_ >= budget_until_) {
    BecomeIdle(GuestState::Budget);
  }
}

void Machine::BecomeIdle(GuestState why) {
  if (!guest_lock_) return;
  state_ = why;
  guest_turn_ = false;
  cv_.notify_all();
  cv_.wait(*guest_lock_, [&] { return guest_turn_; });
  state_ = GuestState::Running;
  if (power_off_) throw PowerOffUnwind();
}

void Machine::GuestMain(std::function<void(Machine&)> main) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (clock_mode_ == ClockMode::Manual) cv_.wait(lock, [&] { return guest_turn_; });
  guest_lock_ = &lock;
  // Virtual time so far maps to this host moment (real-time mode follows the
  // host clock from the machine's construction on).
  epoch_ = std::chrono::steady_clock::now();
  epoch_cycles_ = now_;
  state_ = GuestState::Running;
  GuestState end = GuestState::Off;
  try {
    if (!power_off_) main(*this);
  } catch (PowerOffUnwind&) {
  } catch (FaultUnwind&) {
    end = GuestState::Faulted;
  } catch (ResumeUnwind&) {
    fault_ = "machine fault: resume point no longer on the stack";
    end = GuestState::Faulted;
  } catch (std::exception& e) {
    fault_ = std::string("machine fault: guest program failed: ") + e.what();
    end = GuestState::Faulted;
  }
  guest_lock_ = nullptr;
  state_ = end;
  guest_turn_ = false;
  cv_.notify_all();
}

void Machine::Start(std::function<void(Machine&)> main) {
  state_ = GuestState::Idle;
  guest_ = std::thread([this, main = std::move(main)]() mutable { GuestMain(std::move(main)); });
}

GuestState Machine::RunUntilIdle(double budget_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!guest_.joinable() || state_ == GuestState::Off || state_ == GuestState::Faulted)
    return state_;
  budget_until_ = now_ + MsToCycles(budget_ms);
  guest_turn_ = true;
  cv_.notify_all();
  cv_.wait(lock, [&] { return !guest_turn_; });
  return state_;
}

GuestState Machine::AdvanceTime(double ms) {
  advance_until_ = now_ + MsToCycles(ms);
  return RunUntilIdle(ms + 600000.0);
}

void Machine::PowerOff() {
  if (!guest_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    power_off_ = true;
    guest_turn_ = true;
    host_poked_ = true;
  }
  cv_.notify_all();
  guest_.join();
  if (state_ != GuestState::Faulted) state_ = GuestState::Off;
}

void Machine::WithBaton(const std::function<void()>& fn) {
  if (clock_mode_ == ClockMode::Manual || !guest_.joinable()) {
    fn();
    return;
  }
  host_waiting_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    host_waiting_ = false;
    fn();
    host_poked_ = true;
  }
  cv_.notify_all();
}

bool Machine::TryWithBaton(const std::function<void()>& fn, std::chrono::milliseconds wait) {
  if (clock_mode_ == ClockMode::Manual || !guest_.joinable()) {
    fn();
    return true;
  }
  const auto until = std::chrono::steady_clock::now() + wait;
  host_waiting_ = true;
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) {
      host_waiting_ = false;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  host_waiting_ = false;
  fn();
  host_poked_ = true;
  lock.unlock();
  cv_.notify_all();
  return true;
}

}  // namespace pc
