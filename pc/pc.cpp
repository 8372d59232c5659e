/*
 * Builds the machine and its parts at construction, starts them in Boot and powers the machine off
 * on destruction.
 */
#include "pc/pc.h"

#include "pc/bios/bios.h"
#include "pc/devices/devices.h"
#include "pc/dos/dos.h"
#include "pc/standins/standins.h"
#ifdef DOSPC_HAVE_CPU
#include "pc/cpu/x86emu_cpu.h"
#endif

namespace pc {

Pc::Pc(PcConfig config) : config_(std::move(config)), machine_(config_.clock) {
#ifdef DOSPC_HAVE_CPU
  // The factory captures the model by value, so it does not depend on this local.
  const cpu::Model model = ModelOf(config_.cpu);
  machine_.InstallCpu(
      [model](Memory& memory, cpu::CpuHost& host) { return cpu::MakeX86emuCpuAs(model, memory, host); },
      RateOf(config_.cpu));
#endif
  AddDevices(*this);
  AddBios(*this);
  AddDos(*this);
  standins::AddStandIns(*this);
}

Pc::~Pc() { machine_.PowerOff(); }

void Pc::Boot(std::function<void(Machine&)> main) {
  // Components boot in list order before the guest starts; an empty main selects DefaultGuestMain.
  for (auto& c : components_) c->Boot(*this);
  machine_.Start(main ? std::move(main) : DefaultGuestMain(*this));
}

}  // namespace pc
