// Virtual time and the events scheduled on it.
//
// Time is counted in cycles of the timer chip's 1.193182 MHz input clock, so
// timer ticks (65536 cycles) and every other device period are exact. In
// manual mode time moves only when the guest waits or the harness advances
// it; in real-time mode it follows the host clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace pc {

using Cycles = uint64_t;
inline constexpr Cycles kTimerHz = 1193182;
inline constexpr Cycles kTickCycles = 65536;  // one BIOS tick: 1193182/65536 Hz

constexpr Cycles MsToCycles(double ms) { return Cycles(ms * double(kTimerHz) / 1000.0 + 0.5); }
constexpr double CyclesToMs(Cycles c) { return double(c) * 1000.0 / double(kTimerHz); }

enum class ClockMode { Manual, RealTime };

class Scheduler {
 public:
  using Callback = std::function<void()>;
  using EventId = uint64_t;

  // `input` marks events that stand for the world outside the PC (typed
  // keys, mouse moves): while one is scheduled, a guest waiting for input is
  // not idle.
  EventId At(Cycles when, Callback cb, bool input = false);
  void Cancel(EventId id);
  // Runs the earliest event due at or before `limit`; false if none.
  bool RunNext(Cycles limit, Cycles& now);
  Cycles NextTime() const;  // UINT64_MAX if nothing is scheduled
  // Whether an event is due at or before `now` (every interrupt point asks).
  bool Due(Cycles now) const { return !events_.empty() && events_.begin()->first.first <= now; }
  bool HasInput() const { return input_events_ > 0; }

 private:
  struct Event {
    Callback cb;
    bool input;
  };
  // Ordered by (time, sequence) so events at the same time run in order of scheduling.
  std::map<std::pair<Cycles, EventId>, Event> events_;
  std::map<EventId, Cycles> when_;
  EventId next_id_ = 1;
  int input_events_ = 0;
};

}  // namespace pc
