// The PC speaker: it sounds while port 61h has both the timer-2 gate and the
// speaker-data bit set and timer channel 2 runs a periodic count. Every tone
// is recorded (start, stop, divisor) so tests can check what was played;
// a blip shorter than one period of its wave is not a tone and is dropped.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "pc/board/board.h"
#include "pc/core/machine.h"
#include "pc/devices/pit.h"
#include "pc/devices/system_control.h"

namespace pc {

struct Tone {
  static constexpr Cycles kSounding = std::numeric_limits<Cycles>::max();
  Cycles start = 0;
  Cycles stop = kSounding;  // kSounding while the tone still plays
  uint32_t divisor = 0;     // timer channel 2 count: 1..65536

  double Hz() const { return double(kTimerHz) / double(divisor); }
  double DurationMs() const { return CyclesToMs(stop - start); }
  bool sounding() const { return stop == kSounding; }
};

class Speaker : public Component {
 public:
  Speaker(Machine& m, Pit& pit, SystemControlPort& port61);
  void Boot(Pc& pc) override;
  // Listens to port 61h and timer channel 2, as Boot does: a test machine
  // that has the timer and the port but no Pc calls it itself.
  void Connect();

  // Every tone so far, oldest first; the last one may still be sounding.
  const std::vector<Tone>& tones() const { return tones_; }
  bool sounding() const { return !tones_.empty() && tones_.back().sounding(); }

  // Re-evaluates port 61h and channel 2 (called when either changes).
  void Update();

 private:
  Machine& m_;
  Pit& pit_;
  SystemControlPort& port61_;
  std::vector<Tone> tones_;
};

}  // namespace pc
