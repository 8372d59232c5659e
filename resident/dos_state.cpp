/*
 * Takes a snapshot of the DOS state around the program: DTA, PSP, interrupt handlers, version and
 * InDOS address. The version then decides where the critical-error byte lies relative to InDOS.
 */
#include "resident/dos_state.h"

#include <array>

#include "pc/abi/bda.h"

namespace resident {

CritErrLocation LocateCritErr(DosVersionWord version, FarPtr in_dos) {
  const uint16_t v = version.Word();
  if (v >= 0x0200 && v < 0x0300) return {in_dos.Plus(1), true, false};
  if (v == 0x0300) {
    if (in_dos.offset == 0x019C) return {in_dos.Plus(-1), true, true};
    return {in_dos.Plus(-0x01AA), true, true};
  }
  // Word() is major * 256 + minor, so 3.10 gives 030Ah and 5.99 gives 0563h, the two ends of this
  // range.
  if (v >= 0x030A && v <= 0x0563) return {in_dos.Plus(-1), true, true};
  // 3.01-3.09 and 6.00 on: not located; the test reads the InDOS byte twice.
  return {in_dos, false, true};
}

void CaptureDosState(Machine& m, uint16_t psp, DosState& s) {
  s.DosContextActive = 0;
  s.OwnDta = GetDta(m);
  s.OwnPsp = psp;
  s.EnhancedKeyboard = (m.mem().Read8(pc::bda::At(pc::bda::kKbdStatus3)) & 0x10) != 0;
  // Must run before the hooks go in, or a hook would find itself here and pass calls to itself.
  for (uint8_t v : std::to_array<uint8_t>({0x05, 0x08, 0x09, 0x10, 0x13, 0x14, 0x16, 0x17, 0x25, 0x26, 0x28}))
    s.Previous[v] = GetVector(m, v);
  for (uint8_t v : kOwnVectorList) s.OwnVectors[v] = GetVector(m, v);
  s.ManagerDosVersion = GetDosVersion(m);
  s.InDosAddress = GetInDosAddress(m);
  const CritErrLocation loc = LocateCritErr(s.ManagerDosVersion, s.InDosAddress);
  s.CritErrAddress = loc.address;
  s.CritFlagKnown = loc.known;
  s.DosIs3OrLater = loc.dos3_or_later;
}

}  // namespace resident
