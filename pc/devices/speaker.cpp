#include "pc/devices/speaker.h"

namespace pc {

Speaker::Speaker(Machine& m, Pit& pit, SystemControlPort& port61)
    : m_(m), pit_(pit), port61_(port61) {}

void Speaker::Boot(Pc&) { Connect(); }

void Speaker::Connect() {
  port61_.on_speaker_change = [this](uint8_t bits) {
    pit_.SetGate(2, (bits & SystemControlPort::kTimer2Gate) != 0);
    Update();
  };
  port61_.timer2_output = [this] { return pit_.Output(2); };
  port61_.refresh_toggle = [this] { return (m_.Now() / Pit::kRefreshReload) & 1; };
  pit_.on_channel2_change = [this] { Update(); };
}

void Speaker::Update() {
  const uint8_t bits = port61_.value();
  const bool on = (bits & SystemControlPort::kTimer2Gate) && (bits & SystemControlPort::kSpeakerData) &&
                  pit_.counting(2) && (pit_.mode(2) == 2 || pit_.mode(2) == 3);
  const uint32_t divisor = pit_.reload(2);
  if (sounding()) {
    if (on && tones_.back().divisor == divisor) return;
    Tone& last = tones_.back();
    last.stop = m_.Now();
    // Shorter than one period of its own wave, it never made a sound (the old
    // count between setting port 61h and reprogramming the timer).
    if (last.stop - last.start < last.divisor) tones_.pop_back();
  }
  if (on) tones_.push_back(Tone{m_.Now(), Tone::kSounding, divisor});
}

}  // namespace pc
