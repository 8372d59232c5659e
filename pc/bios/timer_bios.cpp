#include "pc/bios/timer_bios.h"

#include <ctime>

#include "pc/abi/bda.h"
#include "pc/bios/rom_map.h"
#include "pc/core/pic.h"

namespace pc {

namespace {
constexpr uint16_t kMotorCount = 0x0040;  // byte: ticks until the diskette motor stops

uint8_t Bcd(unsigned v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
}  // namespace

uint32_t TicksAtSecond(double seconds) {
  return uint32_t(seconds * double(kTimerHz) / double(kTickCycles)) % bda::kTicksPerDay;
}

TimerBios::TimerBios(Machine& m)
    : m_(m), arena_(m, FarPtr{rom::kSegment, rom::kTimerArea}, 256, "BIOS") {}

void TimerBios::Boot(Pc& pc) {
  Memory& mem = pc.mem();
  uint32_t ticks = 0;  // manual clock: every run starts at midnight, reproducibly
  if (pc.config().clock == ClockMode::RealTime) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ticks = TicksAtSecond(local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec);
    century_ = Bcd(unsigned(local.tm_year + 1900) / 100);
    year_ = Bcd(unsigned(local.tm_year) % 100);
    month_ = Bcd(unsigned(local.tm_mon + 1));
    day_ = Bcd(unsigned(local.tm_mday));
  }
  mem.Write32(bda::At(bda::kTickCount), ticks);
  mem.Write8(bda::At(bda::kMidnight), 0);
  m_.SetVector(0x08, arena_.Add("INT 08h timer tick", [this](Regs& r) { return TimerTick(r); }));
  m_.SetVector(0x1A, arena_.Add("INT 1Ah time of day", [this](Regs& r) { return TimeOfDay(r); }));
  // INT 1Ch stays on the lone IRET byte until a program hooks it.
  m_.SetVector(0x1C, FarPtr{rom::kSegment, rom::kIretByte});
}

// INT 08h: one timer tick.
Exit TimerBios::TimerTick(Regs& r) {
  Memory& mem = m_.mem();
  uint32_t ticks = mem.Read32(bda::At(bda::kTickCount)) + 1;
  if (ticks >= bda::kTicksPerDay) {
    ticks = 0;
    mem.Write8(bda::At(bda::kMidnight), 1);
  }
  mem.Write32(bda::At(bda::kTickCount), ticks);
  if (const uint8_t motor = mem.Read8(bda::At(kMotorCount))) mem.Write8(bda::At(kMotorCount), uint8_t(motor - 1));
  Regs hook = r;
  m_.Int(0x1C, hook);
  m_.Out(Pic::kCommandPort, Pic::kEoi);
  return Exit::Iret();
}

// INT 1Ah: tick count (00h get, 01h set) and the real-time clock (02h-05h).
Exit TimerBios::TimeOfDay(Regs& r) {
  Memory& mem = m_.mem();
  const FarPtr count = bda::At(bda::kTickCount);
  switch (r.ah()) {
    case 0x00: {  // get tick count; AL: midnight passed since the last read
      const uint32_t ticks = mem.Read32(count);
      r.cx = uint16_t(ticks >> 16);
      r.dx = uint16_t(ticks);
      r.set_al(mem.Read8(bda::At(bda::kMidnight)));
      mem.Write8(bda::At(bda::kMidnight), 0);
      return Exit::Iret();
    }
    case 0x01:  // set tick count
      mem.Write32(count, (uint32_t(r.cx) << 16 | r.dx) % bda::kTicksPerDay);
      mem.Write8(bda::At(bda::kMidnight), 0);
      return Exit::Iret();
    case 0x02: {  // read clock time: CH hours, CL minutes, DH seconds (BCD)
      const uint32_t seconds =
          uint32_t(double(mem.Read32(count)) * double(kTickCycles) / double(kTimerHz));
      r.set_ch(Bcd(seconds / 3600));
      r.set_cl(Bcd(seconds / 60 % 60));
      r.set_dh(Bcd(seconds % 60));
      r.set_dl(0);
      r.set_cf(false);
      return Exit::Retf2();
    }
    case 0x04:  // read clock date: CH century, CL year, DH month, DL day (BCD)
      r.set_ch(century_);
      r.set_cl(year_);
      r.set_dh(month_);
      r.set_dl(day_);
      r.set_cf(false);
      return Exit::Retf2();
    case 0x03:  // set clock time
    case 0x05:  // set clock date
      if (r.ah() == 0x05) {
        century_ = r.ch();
        year_ = r.cl();
        month_ = r.dh();
        day_ = r.dl();
      }
      r.set_cf(false);
      return Exit::Retf2();
    default:
      return Exit::Iret();
  }
}

}  // namespace pc
