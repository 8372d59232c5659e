// The 8253/8254 programmable interval timer on ports 40h-43h.
//
// Channel 0 drives IRQ0 (the BIOS tick: reload 65536 gives 1193182/65536 Hz
// until a program reprograms it), channel 1 paces memory refresh (bit 4 of
// port 61h), channel 2 is gated by bit 0 of port 61h and feeds the speaker.
// Counts are modelled from the virtual clock, not stepped: a channel keeps
// the time its current count began and derives counter and output from it.
// Reference: the 8254 data sheet (control word, modes 0-5, latch command).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "pc/board/board.h"
#include "pc/core/machine.h"

namespace pc {

class Pit : public Component, public PortDevice {
 public:
  static constexpr uint16_t kFirstPort = 0x40;
  static constexpr uint16_t kControlPort = 0x43;
  static constexpr uint32_t kDefaultReload = 65536;
  static constexpr uint32_t kRefreshReload = 18;  // about 15 microseconds

  explicit Pit(Machine& m);
  void Boot(Pc& pc) override;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // Channel state, as the speaker and tests observe it.
  uint32_t reload(int ch) const { return ch_[size_t(ch)].reload; }  // 1..65536
  uint8_t mode(int ch) const { return ch_[size_t(ch)].mode; }
  bool counting(int ch) const { return ch_[size_t(ch)].loaded && ch_[size_t(ch)].gate; }
  bool Output(int ch) const;
  uint16_t Counter(int ch) const;
  void SetGate(int ch, bool high);

  // Called whenever channel 2 starts, stops or changes its count.
  std::function<void()> on_channel2_change;

 private:
  struct Channel {
    uint8_t mode = 3;
    uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    uint32_t reload = kDefaultReload;
    bool loaded = false;  // a count has been written since the last control word
    bool gate = true;
    Cycles start = 0;      // when the current count began
    Cycles frozen = 0;     // mode 0 with the gate low: cycles counted so far
    bool write_high_next = false;
    uint8_t low_written = 0;
    std::optional<uint16_t> latch;
    bool read_high_next = false;
    std::optional<uint32_t> pending_reload;  // mode 2/3: takes effect at the next period
  };

  Cycles Elapsed(const Channel& c) const;
  void LoadCount(int ch, uint32_t count);
  void ScheduleIrq0();
  void Irq0Due();
  void Changed(int ch);

  Machine& m_;
  std::array<Channel, 3> ch_;
  Scheduler::EventId irq0_event_ = 0;
};

}  // namespace pc
