/*
 * Puts into emulated memory the interrupt vectors, ROM identification bytes and port tables that
 * programs may look at, choosing the bytes by the configured CPU and ROM.
 */
#include "pc/bios/rom_bios.h"

#include <string_view>

#include "pc/abi/bda.h"
#include "pc/bios/rom_map.h"

namespace pc {

namespace {
constexpr uint16_t kCom1 = 0x03F8;
constexpr uint16_t kLpt1 = 0x0378;
constexpr uint16_t kComPorts = 0x0000;  // four words in the BIOS data area
constexpr uint16_t kLptPorts = 0x0008;  // three words

void WriteText(Memory& mem, FarPtr at, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) mem.Write8(at.Plus(int32_t(i)), uint8_t(text[i]));
}
}  // namespace

void RomBios::Boot(Pc& pc) {
  Machine& m = pc.machine();
  Memory& mem = pc.mem();
  const FarPtr iret{rom::kSegment, rom::kIretByte};
  mem.Write8(iret, kIretOpcode);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int n = 0; n < 256; ++n) m.SetVector(uint8_t(n), iret);
  mem.Write8(FarPtr{rom::kSegment, rom::kModelByte}, pc.config().cpu == CpuKind::Pc8088 ? kModelXt : kModelAt);
  switch (pc.config().rom) {
    case RomId::Compaq:
      WriteText(mem, FarPtr{rom::kSegment, kCompaqSignatureOffset}, "COMPAQ");
      break;
    case RomId::Zenith:
      WriteText(mem, FarPtr{rom::kSegment, kZenithSignatureOffset}, "Zenith");
      break;
    case RomId::None:
      break;
  }
  // Only the first word of each table is written; the other COM and LPT words keep what memory
  // held.
  mem.Write16(bda::At(kComPorts), kCom1);
  mem.Write16(bda::At(kLptPorts), kLpt1);
}

}  // namespace pc
