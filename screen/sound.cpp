// Tones on the PC speaker (timer channel 2 gated through port 61h) and the
// millisecond delay.
//
// The delay constant is calibrated against the BIOS tick count as on a PC,
// but the waits themselves are machine waits on the PC model's clock: each
// call lets exactly the milliseconds asked pass, and the host never spins.
#include <algorithm>

#include "pc/abi/bda.h"
#include "screen/screen.h"

namespace screen {

namespace {
constexpr uint16_t kTimerChannel2 = 0x42;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kSpeakerBits = 0x03;  // timer 2 gate and speaker data
constexpr uint8_t kChannel2SquareWave = 0xB6;
constexpr uint32_t kTimerInputHz = 1193180;
constexpr uint16_t kMinToneHz = 19;  // below this the divisor does not fit 16 bits

// One pass of the counting loop is taken to cost one timer input cycle;
// the loop is sampled this many passes at a time.
constexpr pc::Cycles kPassesPerSample = 64;
// A tick count that does not move within this time means no timer runs.
constexpr pc::Cycles kGiveUpCycles = 4 * pc::kTickCycles;
constexpr uint32_t kMsPerTick = 55;
}  // namespace

void Screen::StartTone(uint16_t hz) {
  if (hz < kMinToneHz) return;
  const uint16_t divisor = uint16_t(kTimerInputHz / hz);
  const uint8_t port = m_.In(kSpeakerPort);
  if (!(port & kSpeakerBits)) {
    m_.Out(kSpeakerPort, uint8_t(port | kSpeakerBits));
    m_.Out(kTimerControl, kChannel2SquareWave);
  }
  m_.Out(kTimerChannel2, uint8_t(divisor));
  m_.Out(kTimerChannel2, uint8_t(divisor >> 8));
}

void Screen::StopTone() { m_.Out(kSpeakerPort, uint8_t(m_.In(kSpeakerPort) & ~kSpeakerBits)); }

void Screen::WaitMs(uint16_t ms) {
  if (ms == 0) return;
  m_.Sleep(pc::MsToCycles(double(ms)));
}

void Screen::CalibrateDelay() {
  const pc::FarPtr tick = pc::bda::At(pc::bda::kTickCount);
  pc::Memory& mem = m_.mem();
  // Start counting at the beginning of a tick.
  pc::Cycles waited = 0;
  const uint8_t before = mem.Read8(tick);
  while (mem.Read8(tick) == before && waited < kGiveUpCycles) {
    m_.Sleep(kPassesPerSample);
    waited += kPassesPerSample;
  }
  const uint8_t start = mem.Read8(tick);
  uint64_t passes = 0;
  while (mem.Read8(tick) == start && passes < kGiveUpCycles) {
    m_.Sleep(kPassesPerSample);
    passes += kPassesPerSample;
  }
  // A very fast loop (or a stopped timer) saturates the 16-bit constant.
  state.LoopsPerMs = uint16_t(std::min<uint64_t>(passes / kMsPerTick, 0xFFFF));
  if (mem.Read8(tick) == start) state.LoopsPerMs = 0xFFFF;
}

}  // namespace screen
