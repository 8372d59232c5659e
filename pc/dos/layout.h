// Where DOS keeps its own data in PC memory. The records it shares with
// programs (memory control blocks, the program segment prefix, the EXEC
// parameter block, the list of lists) are in pc/abi/dos_layouts.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/abi/dos_layouts.h"
#include "pc/board/board.h"
#include "pc/core/far_ptr.h"

namespace pc::dos {

// The kernel segment: DOS data, its native routines, the default IRET and
// the stack the guest's main routine runs DOS calls on.
inline constexpr uint16_t kKernelSegment = 0x0080;
inline constexpr uint16_t kKernelParagraphs = 0x0100;
// DOS's "list of lists" (function 52h; its fields: abi::lol).
inline constexpr uint16_t kListOfLists = 0x0040;
inline constexpr uint16_t kRoutineArea = 0x0400;  // 256 routine slots
inline constexpr uint16_t kRoutineAreaBytes = 0x0400;
inline constexpr uint16_t kIretOffset = 0x0800;          // a lone CFh
inline constexpr uint16_t kBlockDeviceHeader = 0x0810;   // what INT 24h gets in BP:SI
inline constexpr uint16_t kMediaByte = 0x0830;          // F8h, a fixed disk (1Bh/1Ch)
inline constexpr uint16_t kScratch = 0x0840;             // EXEC parameter block of StartProgram
inline constexpr uint16_t kScratchBytes = 0x01C0;  // path, tail, parameter block, FCBs
// The national tables of function 65h, each a size word and the table.
inline constexpr uint16_t kUpperTable = 0x0A00;       // 80h-FFh upper-cased (02h, 04h)
inline constexpr uint16_t kLowerTable = 0x0A82;       // 00h-FFh lower-cased (03h)
inline constexpr uint16_t kCollateTable = 0x0B84;     // sort weights of 00h-FFh (06h)
inline constexpr uint16_t kTerminatorTable = 0x0C86;  // what a file name may hold (05h)
inline constexpr uint16_t kDbcsInfo = 0x0C9E;         // no lead byte ranges (07h)
inline constexpr uint16_t kDbcsTable = kDbcsInfo + 2;  // the same ranges for 63h
// Drive parameter blocks (1Fh, 32h; the list of lists' first field), one
// for each of the first drives that exist.
inline constexpr uint16_t kDpbArea = 0x0CB0;
inline constexpr uint16_t kDpbSlots = 8;
inline constexpr uint16_t kDpbBytes = 0x21;
inline constexpr uint16_t kStackTop = 0x1000;            // the kernel stack grows down from here
static_assert(kScratch + kScratchBytes <= kUpperTable);
static_assert(kDbcsTable + 2 <= kDpbArea);
static_assert(kStackTop - (kDpbArea + kDpbSlots * kDpbBytes) >= 0x200, "the kernel stack keeps 512 bytes");
// The first memory control block and the end of conventional memory.
inline constexpr uint16_t kFirstMcb = kKernelSegment + kKernelParagraphs;
inline constexpr uint16_t kMemoryTop = 0xA000;

// The InDOS byte and the critical-error byte. Programs find InDOS through
// function 34h and derive the critical-error byte from the version, so both
// sit where that derivation expects them for every version:
//   2.x: critical-error byte just after InDOS;
//   3.00: just before InDOS at 019Ch, or InDOS - 01AAh in the other layout;
//   3.10 and later: just before InDOS.
struct DosFlagsLayout {
  uint16_t indos;
  uint16_t crit_error;
};

constexpr DosFlagsLayout FlagsLayoutFor(const DosVersion& v) {
  if (v.major < 3) return {0x0120, 0x0121};
  if (v.major == 3 && v.minor == 0) {
    if (v.indos_at_019c) return {0x019C, 0x019B};
    return {0x02D0, uint16_t(0x02D0 - 0x01AA)};
  }
  return {0x0321, 0x0320};
}

static_assert(FlagsLayoutFor(DosVersion{2, 11, true}).crit_error == 0x0121);
static_assert(FlagsLayoutFor(DosVersion{3, 0, false}).crit_error == 0x0126);
static_assert(FlagsLayoutFor(DosVersion{3, 0, false}).crit_error >= 0x0100);

// The records DOS shares with programs live in pc/abi/dos_layouts.h.
using abi::kJftFree;
using abi::kOwnerDos;
using abi::kOwnerFree;
using abi::Mcb;
using abi::Psp;

}  // namespace pc::dos
