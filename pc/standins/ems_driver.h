// The expanded-memory driver stand-in: INT 67h functions 40h-4Eh over a
// page frame of four 16 KiB pages at D000h, and the character device
// EMMXXXX0 (its header at offset 0 of the driver's segment, the name at 0Ah,
// where programs look for it through the INT 67h vector). Logical pages live
// in the driver; mapping one copies it into the frame and the page it
// replaces back out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"

namespace pc::standins {

class EmsDriver : public Component {
 public:
  static constexpr uint16_t kFrameSegment = 0xD000;
  static constexpr uint16_t kTotalPages = 128;  // 2 MiB
  static constexpr uint16_t kPageBytes = 0x4000;
  static constexpr int kPhysicalPages = 4;
  static constexpr int kMaxHandles = 32;

  void Boot(Pc& pc) override;
  uint16_t segment() const { return segment_; }
  uint16_t FreePages() const;

 private:
  struct Mapping {
    uint16_t handle = 0;
    uint16_t page = 0xFFFF;  // FFFFh = nothing mapped
  };
  struct HandleState {
    std::vector<uint16_t> pages;  // indexes into store_
    std::optional<std::array<Mapping, kPhysicalPages>> saved;
  };
  // One handler per INT 67h function; each returns the status for AH.
  using Handler = uint8_t (EmsDriver::*)(Regs&);
  Exit Service(Regs& r);
  uint8_t Status(Regs& r);          // 40h
  uint8_t FrameSegment(Regs& r);    // 41h
  uint8_t PageCounts(Regs& r);      // 42h
  uint8_t Allocate(Regs& r);        // 43h
  uint8_t MapPage(Regs& r);         // 44h
  uint8_t Release(Regs& r);         // 45h
  uint8_t Version(Regs& r);         // 46h
  uint8_t SaveMap(Regs& r);         // 47h
  uint8_t RestoreMap(Regs& r);      // 48h
  uint8_t HandleCount(Regs& r);     // 4Bh
  uint8_t HandlePages(Regs& r);     // 4Ch
  uint8_t AllHandlePages(Regs& r);  // 4Dh
  uint8_t PageMap(Regs& r);         // 4Eh
  uint8_t Map(int physical, uint16_t handle, uint16_t logical);
  void Unmap(int physical);
  FarPtr Frame(int physical) const { return FarPtr{uint16_t(kFrameSegment + physical * (kPageBytes / 16)), 0}; }

  Pc* pc_ = nullptr;
  uint16_t segment_ = 0;
  std::unique_ptr<RoutineArena> routines_;
  std::vector<std::vector<uint8_t>> store_;
  std::vector<bool> used_;
  std::map<uint16_t, HandleState> handles_;
  std::array<Mapping, kPhysicalPages> map_{};
};

}  // namespace pc::standins
