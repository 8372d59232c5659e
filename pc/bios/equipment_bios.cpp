/*
 * Writes the equipment word and memory size to the BIOS data area at boot; INT 11h and 12h read
 * them back at each call, so a program that changes those words changes the answers.
 */
#include "pc/bios/equipment_bios.h"

#include "pc/abi/bda.h"
#include "pc/bios/rom_map.h"
#include "pc/devices/adapter_traits.h"

namespace pc {

uint16_t EquipmentWord(Adapter adapter) {
  const AdapterTraits t = TraitsOf(adapter);
  // A colour adapter gives 0001h + 0200h + 4000h + 0020h = 4221h, a monochrome one 4231h.
  return uint16_t(equipment::kDiskette | equipment::kOneSerialPort | equipment::kOnePrinter |
                  (t.colour ? equipment::kVideoColour80 : equipment::kVideoMono80));
}

EquipmentBios::EquipmentBios(Machine& m)
    : arena_(m, FarPtr{rom::kSegment, rom::kMiscArea}, 256, "BIOS") {}

void EquipmentBios::Boot(Pc& pc) {
  Machine& m = pc.machine();
  Memory& mem = pc.mem();
  mem.Write16(bda::At(bda::kEquipment), EquipmentWord(pc.config().adapter));
  mem.Write16(bda::At(bda::kMemorySizeKb), kConventionalKb);
  // INT 11h: equipment word.
  m.SetVector(0x11, arena_.Add("INT 11h equipment", [&mem](Regs& r) {
    r.ax = mem.Read16(bda::At(bda::kEquipment));
    return Exit::Iret();
  }));
  // INT 12h: conventional memory size in KiB.
  m.SetVector(0x12, arena_.Add("INT 12h memory size", [&mem](Regs& r) {
    r.ax = mem.Read16(bda::At(bda::kMemorySizeKb));
    return Exit::Iret();
  }));
}

}  // namespace pc
