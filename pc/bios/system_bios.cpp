#include <memory>

#include "pc/bios/bios.h"
#include "pc/bios/disk_bios.h"
#include "pc/bios/equipment_bios.h"
#include "pc/bios/rom_bios.h"
#include "pc/bios/timer_bios.h"
#include "pc/bios/video_bios.h"

namespace pc {

// The ROM BIOS apart from the keyboard. RomBios boots first: it points every
// vector at the IRET byte before the others install their handlers.
void AddSystemBios(Pc& pc) {
  Machine& m = pc.machine();
  pc.Add(std::make_unique<RomBios>());
  pc.Add(std::make_unique<EquipmentBios>(m));
  pc.Add(std::make_unique<VideoBios>(pc));
  pc.Add(std::make_unique<TimerBios>(m));
  pc.Add(std::make_unique<DiskBios>(m));
}

}  // namespace pc
