// The keyboard controller of an AT with a 101/102-key keyboard behind it.
//
// Port 60h reads the output buffer (a scan code set 1 byte), port 64h the
// status (bit 0: output buffer full). A byte entering the output buffer
// raises IRQ1. The next byte enters only after the previous one was read or
// acknowledged (the port 61h bit 7 pulse), one byte time later (so every
// handler in a chain that reads port 60h sees the same byte), and never
// before the moment its key changed.
//
// Host input enters here and nowhere else: KeyEvent(physical key, pressed)
// turns a key change into the make or break bytes the keyboard sends
// (E0h-prefixed keys, Pause's E1h sequence, Print Screen's E0 2A E0 37 and
// its variants with Shift, Ctrl or Alt held, Ctrl+Pause as Break E0 46 E0 C6).
// Call it from a scheduler callback, while the guest is idle (manual
// clock), or inside Machine::WithBaton (real-time clock).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/board/board.h"
#include "pc/core/machine.h"
#include "pc/abi/kbc_keys.h"
#include "pc/devices/system_control.h"

namespace pc {

class Kbc : public PortDevice, public Component {
 public:
  static constexpr uint16_t kDataPort = 0x60;
  static constexpr uint16_t kStatusPort = 0x64;
  static constexpr int kIrq = 1;
  static constexpr uint8_t kOutputFull = 0x01;
  // Status bits that always read 1: self-test passed, keyboard not inhibited.
  static constexpr uint8_t kStatusAlways = 0x14;
  // Time a byte takes to come over the keyboard cable (11 bits at ~10 kHz).
  static constexpr Cycles kByteCycles = kTimerHz / 1000;
  // Bytes the keyboard holds while the controller's buffer is not emptied;
  // a key change that does not fit is lost, as on an overrun.
  static constexpr size_t kQueueBytes = 48;

  explicit Kbc(Machine& m) : m_(m) {}

  void Boot(Pc& pc) override;

  // The host seam: a physical key went down (pressed) or up.
  void KeyEvent(PhysicalKey key, bool pressed);
  // The bytes KeyEvent would send for this change with the given modifier
  // keys held (pure; used by KeyEvent and by tests).
  static std::vector<uint8_t> BytesFor(PhysicalKey key, bool pressed, bool shift, bool ctrl,
                                       bool alt);

  bool output_full() const { return full_; }
  size_t queued() const { return queue_.size(); }
  // Bytes that have entered the output buffer since power-on.
  uint64_t bytes_delivered() const { return delivered_; }
  bool held(PhysicalKey key) const;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  struct Byte {
    uint8_t value;
    Cycles not_before;
  };
  void Release();    // the output buffer was read or acknowledged
  void TryLoad();    // moves the next byte in when its time has come
  void ScheduleLoad();

  Machine& m_;
  uint8_t data_ = 0;
  bool full_ = false;
  bool enabled_ = true;  // controller commands ADh/AEh
  Cycles released_at_ = 0;
  bool ever_released_ = false;
  uint64_t delivered_ = 0;
  std::deque<Byte> queue_;
  Scheduler::EventId load_event_ = 0;
  Cycles load_at_ = 0;
  std::vector<PhysicalKey> down_;  // keys held, in the order pressed
};

}  // namespace pc
