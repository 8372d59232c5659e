// Where DOS keeps its own data in PC memory, and the records it shares with
// programs (memory control blocks, the program segment prefix), byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/board/board.h"
#include "pc/core/far_ptr.h"

namespace pc::dos {

// The kernel segment: DOS data, its native routines, the default IRET and
// the stack the guest's main routine runs DOS calls on.
inline constexpr uint16_t kKernelSegment = 0x0080;
inline constexpr uint16_t kKernelParagraphs = 0x0100;
// DOS's "list of lists" (function 52h): the first MCB's segment is the
// word before it, the NUL device header at +22h.
inline constexpr uint16_t kListOfLists = 0x0040;
inline constexpr uint16_t kRoutineArea = 0x0400;  // 256 routine slots
inline constexpr uint16_t kRoutineAreaBytes = 0x0400;
inline constexpr uint16_t kIretOffset = 0x0800;          // a lone CFh
inline constexpr uint16_t kBlockDeviceHeader = 0x0810;   // what INT 24h gets in BP:SI
inline constexpr uint16_t kScratch = 0x0840;             // EXEC parameter block of StartProgram
inline constexpr uint16_t kScratchBytes = 0x01C0;  // path, tail, parameter block, FCBs
inline constexpr uint16_t kStackTop = 0x1000;            // the kernel stack grows down from here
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

#pragma pack(push, 1)
// Memory control block: the paragraph in front of every memory block.
struct Mcb {
  uint8_t kind;      // 'M' more blocks follow, 'Z' the last block
  uint16_t owner;    // PSP of the owner; 0 = free; 8 = DOS itself
  uint16_t size;     // paragraphs of the block, the MCB not counted
  uint8_t reserved[3];
  char name[8];      // owner's program name, not zero-terminated when 8 long
};

// Program segment prefix: the 256 bytes in front of every program.
struct Psp {
  uint8_t int20[2];        // CD 20
  uint16_t top;            // first segment beyond the program's block
  uint8_t reserved1;
  uint8_t call_dos[5];     // far call to the DOS dispatcher
  uint32_t terminate;      // INT 22h at start
  uint32_t ctrl_break;     // INT 23h at start
  uint32_t crit_error;     // INT 24h at start
  uint16_t parent;         // parent's PSP
  uint8_t jft[20];         // job file table: system file numbers, FFh = free
  uint16_t env;            // environment segment
  uint32_t stack;          // SS:SP at the last INT 21h
  uint16_t handle_count;
  uint32_t jft_ptr;        // far pointer to the job file table
  uint32_t prev_psp;
  uint8_t reserved2[20];
  uint8_t int21_retf[3];   // CD 21 CB
  uint8_t reserved3[9];
  uint8_t fcb1[16];
  uint8_t fcb2[20];
  uint8_t tail_length;     // command tail: length, characters, CR
  char tail[127];
};
#pragma pack(pop)

static_assert(sizeof(Mcb) == 16);
static_assert(offsetof(Mcb, owner) == 1 && offsetof(Mcb, size) == 3 && offsetof(Mcb, name) == 8);
static_assert(sizeof(Psp) == 256);
static_assert(offsetof(Psp, top) == 0x02 && offsetof(Psp, terminate) == 0x0A);
static_assert(offsetof(Psp, parent) == 0x16 && offsetof(Psp, jft) == 0x18);
static_assert(offsetof(Psp, env) == 0x2C && offsetof(Psp, handle_count) == 0x32);
static_assert(offsetof(Psp, jft_ptr) == 0x34 && offsetof(Psp, int21_retf) == 0x50);
static_assert(offsetof(Psp, fcb1) == 0x5C && offsetof(Psp, fcb2) == 0x6C);
static_assert(offsetof(Psp, tail_length) == 0x80);

inline constexpr uint16_t kOwnerFree = 0x0000;
inline constexpr uint16_t kOwnerDos = 0x0008;
inline constexpr uint8_t kJftFree = 0xFF;

}  // namespace pc::dos
