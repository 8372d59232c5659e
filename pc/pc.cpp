#include "pc/pc.h"

namespace pc {

Pc::Pc(PcConfig config) : config_(std::move(config)), machine_(config_.clock) {
  machine_.ports().Attach(SystemControlPort::kPort, SystemControlPort::kPort, &system_port_);
  AddDevices(*this);
  AddBios(*this);
  AddDos(*this);
}

Pc::~Pc() { machine_.PowerOff(); }

void Pc::Boot(std::function<void(Machine&)> main) {
  for (auto& c : components_) c->Boot(*this);
  machine_.Start(main ? std::move(main) : DefaultGuestMain(*this));
}

}  // namespace pc
