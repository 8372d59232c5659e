// The timer chip and the speaker, driven through their ports as programs do.
#include <gtest/gtest.h>

#include "pc/abi/bda.h"
#include "pc/devices/pit.h"
#include "pc/devices/speaker.h"
#include "pc/pc.h"

namespace pc {
namespace {

Regs StackRegs() {
  Regs r;
  r.ss = 0x0800;
  r.sp = 0x1000;
  return r;
}

// Runs `body` as the guest's main routine with interrupts enabled.
void RunGuest(Pc& pc, std::function<void(Machine&)> body) {
  pc.Boot([body = std::move(body)](Machine& m) {
    Regs r = StackRegs();
    Machine::Context c(m, r);
    body(m);
  });
  pc.machine().RunUntilIdle();
}

uint32_t Ticks(Pc& pc) { return pc.mem().Read32(bda::At(bda::kTickCount)); }

// Plays a tone the way a program's StartTone/StopTone does.
void StartTone(Machine& m, uint16_t hz) {
  const uint16_t divisor = uint16_t(1193180 / hz);
  const uint8_t bits = m.In(0x61);
  if (!(bits & 3)) {
    m.Out(0x61, uint8_t(bits | 3));
    m.Out(0x43, 0xB6);
  }
  m.Out(0x42, uint8_t(divisor));
  m.Out(0x42, uint8_t(divisor >> 8));
}
void StopTone(Machine& m) { m.Out(0x61, uint8_t(m.In(0x61) & 0xFC)); }

TEST(PitTest, ReprogrammedChannel0ChangesTheTickRate) {
  Pc pc;
  uint32_t at_default = 0, at_fast = 0, at_back = 0;
  RunGuest(pc, [&](Machine& m) {
    m.SleepMs(1000);
    at_default = Ticks(pc);
    // Four times the BIOS rate: mode 3, reload 16384.
    m.Out(0x43, 0x36);
    m.Out(0x40, 0x00);
    m.Out(0x40, 0x40);
    m.SleepMs(1000);
    at_fast = Ticks(pc);
    m.Out(0x43, 0x36);  // reload 0 means 65536
    m.Out(0x40, 0x00);
    m.Out(0x40, 0x00);
    m.SleepMs(1000);
    at_back = Ticks(pc);
  });
  EXPECT_EQ(at_default, 18u);
  EXPECT_NEAR(double(at_fast - at_default), 72.8, 1.0);
  EXPECT_NEAR(double(at_back - at_fast), 18.2, 1.0);
}

TEST(PitTest, NewCountWithoutControlWordTakesEffectAtTheNextPeriod) {
  Pc pc;
  uint32_t after_first = 0, after_five = 0;
  RunGuest(pc, [&](Machine& m) {
    m.Out(0x40, 0x00);
    m.Out(0x40, 0x40);  // 16384, while the boot period of 65536 runs
    m.Sleep(kTickCycles - m.Now() + 100);
    after_first = Ticks(pc);
    m.Sleep(4 * 16384);
    after_five = Ticks(pc);
  });
  EXPECT_EQ(after_first, 1u);
  EXPECT_EQ(after_five, 5u);
}

TEST(PitTest, LatchedCounterReadsLowThenHighAndCountsDown) {
  Pc pc;
  uint16_t first = 0, second = 0;
  RunGuest(pc, [&](Machine& m) {
    m.Out(0x43, 0xB0);  // channel 2, low/high, mode 0
    m.Out(0x42, 0x10);
    m.Out(0x42, 0x27);  // 10000
    m.Out(0x61, 0x01);  // gate on
    m.Sleep(1000);
    m.Out(0x43, 0x80);  // latch channel 2
    m.Sleep(500);       // the latched value holds still
    first = uint16_t(m.In(0x42) | m.In(0x42) << 8);
    m.Out(0x43, 0x80);
    second = uint16_t(m.In(0x42) | m.In(0x42) << 8);
  });
  EXPECT_GT(first, 8900);
  EXPECT_LT(first, 9100);
  EXPECT_LT(second, first - 400);
}

TEST(PitTest, Channel2OutputInMode0RisesAtTerminalCountOnPort61Bit5) {
  Pc pc;
  bool before = true, after = false;
  RunGuest(pc, [&](Machine& m) {
    m.Out(0x61, 0x01);
    m.Out(0x43, 0xB0);
    m.Out(0x42, 0xE8);
    m.Out(0x42, 0x03);  // 1000 cycles
    before = (m.In(0x61) & 0x20) != 0;
    m.Sleep(1200);
    after = (m.In(0x61) & 0x20) != 0;
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST(SpeakerTest, RecordsEachToneWithItsFrequencyAndDuration) {
  Pc pc;
  RunGuest(pc, [&](Machine& m) {
    StartTone(m, 1000);
    m.SleepMs(100);
    StartTone(m, 440);  // changes the pitch without stopping
    m.SleepMs(50);
    StopTone(m);
    m.SleepMs(10);
    StartTone(m, 2000);
  });
  const auto& tones = pc.Find<Speaker>()->tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].divisor, 1193u);
  EXPECT_NEAR(tones[0].Hz(), 1000.0, 1.0);
  EXPECT_NEAR(tones[0].DurationMs(), 100.0, 0.1);
  EXPECT_EQ(tones[1].divisor, 2711u);
  EXPECT_NEAR(tones[1].DurationMs(), 50.0, 0.1);
  EXPECT_EQ(tones[1].start, tones[0].stop);
  EXPECT_TRUE(tones[2].sounding());
  EXPECT_NEAR(tones[2].Hz(), 2000.0, 2.0);
}

TEST(SpeakerTest, SpeakerBitsAloneOrAnUnprogrammedTimerMakeNoTone) {
  Pc pc;
  RunGuest(pc, [&](Machine& m) {
    m.Out(0x61, 0x02);  // speaker data without the gate
    m.Out(0x43, 0xB6);
    m.Out(0x42, 0x00);
    m.Out(0x42, 0x10);
    m.SleepMs(10);
    m.Out(0x61, 0x00);
    m.Out(0x43, 0xB6);  // control word, then the bits: count not yet loaded
    m.Out(0x61, 0x03);
    m.SleepMs(10);
  });
  EXPECT_TRUE(pc.Find<Speaker>()->tones().empty());
}

}  // namespace
}  // namespace pc
