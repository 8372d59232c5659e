// Port 61h, the system control port B of an AT: bit 0 gates timer channel 2,
// bit 1 enables the speaker, bit 7 pulsed high then low acknowledges the
// keyboard (clears the controller's output and lets the next byte in).
// Bit 4 toggles with memory refresh and bit 5 follows timer channel 2's
// output, as programs that time themselves by them expect.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/board/board.h"
#include "pc/core/port_bus.h"

namespace pc {

// A component of its own, added first, so the keyboard controller and the
// speaker find it.
class SystemControlPort : public PortDevice, public Component {
 public:
  static constexpr uint16_t kPort = 0x61;
  static constexpr uint8_t kTimer2Gate = 0x01;
  static constexpr uint8_t kSpeakerData = 0x02;
  static constexpr uint8_t kKeyboardAck = 0x80;

  // Set by the devices that listen: the keyboard controller and the speaker.
  std::function<void()> on_keyboard_ack;
  std::function<void(uint8_t bits)> on_speaker_change;  // new value of bits 0-1
  std::function<bool()> timer2_output;                  // read into bit 5
  std::function<bool()> refresh_toggle;                 // read into bit 4

  uint8_t value() const { return value_; }

  void Boot(Pc&) override {}

  uint8_t In(uint16_t) override {
    uint8_t v = uint8_t(value_ & 0x8F);
    if (refresh_toggle && refresh_toggle()) v |= 0x10;
    if (timer2_output && timer2_output()) v |= 0x20;
    return v;
  }

  void Out(uint16_t, uint8_t v) override {
    const uint8_t old = value_;
    value_ = v;
    if ((old & kKeyboardAck) && !(v & kKeyboardAck) && on_keyboard_ack) on_keyboard_ack();
    if (((old ^ v) & 0x03) && on_speaker_change) on_speaker_change(uint8_t(v & 0x03));
  }

 private:
  uint8_t value_ = 0;
};

}  // namespace pc
