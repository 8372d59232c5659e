// The 8259A interrupt controller (master only; IRQ0-7 on vectors 08h-0Fh).
//
// Ports 20h (command: non-specific EOI 20h, OCW3 reads of IRR/ISR) and
// 21h (interrupt mask). A raised line stays requested until acknowledged; an
// acknowledged IRQ is in service until end-of-interrupt, and blocks itself
// and every lower-priority line until then.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/core/port_bus.h"

namespace pc {

class Pic : public PortDevice {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kDataPort = 0x21;
  static constexpr uint8_t kEoi = 0x20;
  static constexpr uint8_t kVectorBase = 0x08;

  void Raise(int irq) { irr_ |= uint8_t(1u << irq); }
  void Lower(int irq) { irr_ &= uint8_t(~(1u << irq)); }
  // The IRQ that would be delivered now, if any. Every interrupt point asks,
  // so the common answer (nothing requested) is given inline.
  std::optional<int> Pending() const {
    const uint8_t candidates = uint8_t(irr_ & ~imr_);
    if (candidates == 0) return std::nullopt;
    return PendingAmong(candidates);
  }
  // Accepts the pending IRQ: moves it from requested to in service; returns its vector.
  uint8_t Acknowledge(int irq);
  void EndOfInterrupt();

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  std::optional<int> PendingAmong(uint8_t candidates) const;

  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  bool read_isr_ = false;
};

}  // namespace pc
