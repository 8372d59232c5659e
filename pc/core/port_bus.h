// The I/O port bus: devices attach to port ranges, as chips on the ISA bus.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

class PortBus {
 public:
  // The device answers ports first..last; later attachments win on overlap.
  void Attach(uint16_t first, uint16_t last, PortDevice* device);
  void Detach(PortDevice* device);
  // An unattached port reads FFh (an open bus) and ignores writes.
  uint8_t In(uint16_t port) const;
  void Out(uint16_t port, uint8_t value) const;

 private:
  struct Range {
    uint16_t first, last;
    PortDevice* device;
  };
  const Range* Find(uint16_t port) const;
  std::vector<Range> ranges_;
};

}  // namespace pc
