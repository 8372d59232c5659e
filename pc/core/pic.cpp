#include "pc/core/pic.h"

namespace pc {

std::optional<int> Pic::PendingAmong(uint8_t candidates) const {
  for (int irq = 0; irq < 8; ++irq) {
    if (isr_ & (1u << irq)) return std::nullopt;  // a higher or equal IRQ is in service
    if (candidates & (1u << irq)) return irq;
  }
  return std::nullopt;
}

uint8_t Pic::Acknowledge(int irq) {
  irr_ &= uint8_t(~(1u << irq));
  isr_ |= uint8_t(1u << irq);
  return uint8_t(kVectorBase + irq);
}

void Pic::EndOfInterrupt() {
  for (int irq = 0; irq < 8; ++irq) {
    if (isr_ & (1u << irq)) {
      isr_ &= uint8_t(~(1u << irq));
      return;
    }
  }
}

uint8_t Pic::In(uint16_t port) {
  if (port == kDataPort) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::Out(uint16_t port, uint8_t value) {
  if (port == kDataPort) {
    imr_ = value;
    return;
  }
  if (value == kEoi) {
    EndOfInterrupt();
  } else if ((value & 0x18) == 0x08) {  // OCW3: select the register read at port 20h
    if (value & 0x02) read_isr_ = (value & 0x01) != 0;
  } else if ((value & 0xF8) == 0x60) {  // specific EOI for one level
    isr_ &= uint8_t(~(1u << (value & 7)));
  }
}

}  // namespace pc
