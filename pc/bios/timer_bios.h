// The timer BIOS: INT 08h counts IRQ0 ticks in the BIOS data area (wrapping
// at midnight with the rollover flag), calls the user tick hook INT 1Ch (an
// IRET until someone hooks it) and ends the interrupt; INT 1Ah reads and sets
// the tick count and answers the real-time clock functions from it.
#pragma once

#include <cstdint>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"

namespace pc {

class TimerBios : public Component {
 public:
  explicit TimerBios(Machine& m);
  void Boot(Pc& pc) override;

 private:
  Exit TimerTick(Regs& r);
  Exit TimeOfDay(Regs& r);

  Machine& m_;
  RoutineArena arena_;
  // Real-time clock date (BCD) as INT 1Ah function 04h reports it.
  uint8_t century_ = 0x19, year_ = 0x92, month_ = 0x01, day_ = 0x01;
};

// Ticks since midnight for a time of day given in seconds.
uint32_t TicksAtSecond(double seconds_since_midnight);

}  // namespace pc
