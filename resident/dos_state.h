// The DOS state that pop-ups need, captured once when the manager starts:
// the program's own DTA and PSP, the DOS version, and where the InDOS and
// critical-error bytes are.
#pragma once

#include <array>
#include <cstdint>

#include "resident/dos_calls.h"

namespace resident {

struct CritErrLocation {
  FarPtr address;
  bool known = true;       // false: the critical-error test reads InDOS again
  bool dos3_or_later = true;
};

// Where the critical-error byte is for a DOS version, given the InDOS address.
CritErrLocation LocateCritErr(DosVersionWord version, FarPtr in_dos);

// The interrupts whose handlers a pop-up's DOS context swaps (besides 1Bh, 23h, 24h).
inline constexpr std::array<uint8_t, 13> kOwnVectorList = {0x02, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
                                                          0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x75};

struct DosState {
  FarPtr OwnDta{};
  uint16_t OwnPsp = 0;
  DosVersionWord ManagerDosVersion{};
  FarPtr InDosAddress{};
  FarPtr CritErrAddress{};
  bool CritFlagKnown = true;
  bool DosIs3OrLater = true;
  bool EnhancedKeyboard = false;
  uint8_t DosContextActive = 0;
  // Handlers of 02h, 34h-3Eh and 75h at start-up, and of 3Fh at the first EnablePopups.
  std::array<FarPtr, 256> OwnVectors{};
  // Handlers found on the vectors the manager hooks (05h ... 28h): where its hooks pass calls on.
  std::array<FarPtr, 256> Previous{};

  uint8_t InDos(const pc::Memory& mem) const { return mem.Read8(InDosAddress); }
  uint8_t CritErr(const pc::Memory& mem) const { return mem.Read8(CritErrAddress); }
};

// Fills `s` as the manager's start-up does; `psp` is the program's PSP segment.
void CaptureDosState(Machine& m, uint16_t psp, DosState& s);

}  // namespace resident
