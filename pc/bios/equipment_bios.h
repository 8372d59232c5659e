// INT 11h (equipment word) and INT 12h (memory size), both answered from the
// BIOS data area, which this part fills at boot: one diskette drive, one
// serial and one parallel port, the initial video mode of the adapter, and
// 640 KiB of conventional memory.
#pragma once

#include <cstdint>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"

namespace pc {

namespace equipment {
inline constexpr uint16_t kDiskette = 0x0001;
inline constexpr uint16_t kVideoMask = 0x0030;  // initial video mode:
inline constexpr uint16_t kVideoColour80 = 0x0020;  // 80x25 colour
inline constexpr uint16_t kVideoMono80 = 0x0030;    // 80x25 monochrome
inline constexpr uint16_t kOneSerialPort = 0x0200;
inline constexpr uint16_t kOnePrinter = 0x4000;
}  // namespace equipment

inline constexpr uint16_t kConventionalKb = 640;

uint16_t EquipmentWord(Adapter adapter);

class EquipmentBios : public Component {
 public:
  explicit EquipmentBios(Machine& m);
  void Boot(Pc& pc) override;

 private:
  RoutineArena arena_;
};

}  // namespace pc
