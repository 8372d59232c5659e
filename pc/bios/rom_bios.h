// Power-on set-up of the system BIOS: every interrupt vector points at the
// lone IRET byte until a handler is installed, the ROM identification bytes
// programs test (model byte, the COMPAQ and Zenith signatures) and the port
// addresses of the serial and parallel ports in the BIOS data area.
#pragma once

#include "pc/board/board.h"

namespace pc {

inline constexpr uint16_t kCompaqSignatureOffset = 0xFFEA;  // "COMPAQ" in F000h
inline constexpr uint16_t kZenithSignatureOffset = 0xB000;  // "Zenith" in F000h
inline constexpr uint8_t kModelAt = 0xFC;
inline constexpr uint8_t kModelXt = 0xFE;  // the model byte of a PC with an 8088 (`CpuKind::Pc8088`)

class RomBios : public Component {
 public:
  void Boot(Pc& pc) override;
};

}  // namespace pc
