/*
 * Routes a port access to the latest attached device whose range covers the port. The bus keeps
 * bare pointers, so a device must be detached before it is destroyed.
 */
#include "pc/core/port_bus.h"

#include <algorithm>

namespace pc {

void PortBus::Attach(uint16_t first, uint16_t last, PortDevice* device) {
  ranges_.push_back({first, last, device});
}

// Drops every range of the device; an earlier attachment it overlapped answers again.
void PortBus::Detach(PortDevice* device) {
  std::erase_if(ranges_, [&](const Range& r) { return r.device == device; });
}

const PortBus::Range* PortBus::Find(uint16_t port) const {
  for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
    if (port >= it->first && port <= it->last) return &*it;
  return nullptr;
}

uint8_t PortBus::In(uint16_t port) const {
  const Range* r = Find(port);
  return r ? r->device->In(port) : 0xFF;
}

void PortBus::Out(uint16_t port, uint8_t value) const {
  if (const Range* r = Find(port)) r->device->Out(port, value);
}

}  // namespace pc
