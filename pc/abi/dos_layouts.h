// The records DOS shares with programs, byte for byte: memory control
// blocks, the program segment prefix, the EXEC parameter blocks, file
// control blocks, and the fields of DOS's list of lists that programs read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/core/far_ptr.h"
#include "pc/core/memory.h"

namespace pc::abi {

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

// EXEC (INT 21h/4B00h) parameter block at ES:BX.
struct ExecBlock {
  uint16_t env;   // environment segment; 0 = a copy of the parent's
  uint32_t tail;  // far pointer to the command tail (length, characters, CR)
  uint32_t fcb1;  // far pointers to the two FCBs copied into the PSP
  uint32_t fcb2;
};

// EXEC load without running (4B01h): the EXEC block, then what DOS fills in.
struct LoadBlock {
  ExecBlock exec;
  uint32_t stack;  // out: the child's SS:SP (the word at SS:SP is its AX)
  uint32_t entry;  // out: the child's CS:IP
};

// EXEC load overlay (4B03h) parameter block at ES:BX.
struct OverlayBlock {
  uint16_t segment;     // where the image goes
  uint16_t relocation;  // added to the segment fixups of an .EXE image
};

// File control block, the file record of DOS 1. An extended FCB puts
// FFh, five reserved bytes and an attribute byte in front of it.
struct Fcb {
  uint8_t drive;          // 0 = default, 1 = A:; open and create set it
  char name[8];           // blank padded, '?' matches any character
  char ext[3];
  uint16_t block;         // current block of 128 records
  uint16_t record_size;   // 128 after open and create
  uint32_t file_size;
  uint16_t date;
  uint16_t time;
  uint8_t reserved[8];    // DOS's own: the open file or the search
  uint8_t record;         // current record within the block
  uint32_t random;        // random record (3 bytes when records are 64 bytes or more)
};

struct ExtendedFcbHeader {
  uint8_t flag;           // FFh
  uint8_t reserved[5];
  uint8_t attribute;
};

// The FCB rename call's record: the new name lies over the size fields.
struct RenameFcb {
  uint8_t drive;
  char name[11];
  uint8_t reserved1[5];
  char new_name[11];
  uint8_t reserved2[9];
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
static_assert(sizeof(ExecBlock) == 14);
static_assert(offsetof(ExecBlock, tail) == 2 && offsetof(ExecBlock, fcb1) == 6 && offsetof(ExecBlock, fcb2) == 10);
static_assert(sizeof(LoadBlock) == 22 && offsetof(LoadBlock, stack) == 0x0E && offsetof(LoadBlock, entry) == 0x12);
static_assert(sizeof(OverlayBlock) == 4);
static_assert(sizeof(Fcb) == 37 && offsetof(Fcb, block) == 0x0C && offsetof(Fcb, record_size) == 0x0E);
static_assert(offsetof(Fcb, file_size) == 0x10 && offsetof(Fcb, date) == 0x14 && offsetof(Fcb, reserved) == 0x18);
static_assert(offsetof(Fcb, record) == 0x20 && offsetof(Fcb, random) == 0x21);
static_assert(sizeof(ExtendedFcbHeader) == 7);
static_assert(sizeof(RenameFcb) == 37 && offsetof(RenameFcb, new_name) == 0x11);
inline constexpr uint8_t kExtendedFcb = 0xFF;

inline constexpr uint8_t kMcbMore = 'M';
inline constexpr uint8_t kMcbLast = 'Z';
inline constexpr uint16_t kOwnerFree = 0x0000;
inline constexpr uint16_t kOwnerDos = 0x0008;
inline constexpr uint8_t kJftFree = 0xFF;

// Writes an EXEC parameter block at `at`.
inline void WriteExecBlock(Memory& mem, FarPtr at, uint16_t env, FarPtr tail, FarPtr fcb1, FarPtr fcb2) {
  mem.Write16(at.Plus(offsetof(ExecBlock, env)), env);
  mem.WriteFar(at.Plus(offsetof(ExecBlock, tail)), tail);
  mem.WriteFar(at.Plus(offsetof(ExecBlock, fcb1)), fcb1);
  mem.WriteFar(at.Plus(offsetof(ExecBlock, fcb2)), fcb2);
}

// DOS's list of lists: INT 21h/52h returns its address in ES:BX; these are
// the offsets of its fields from that address.
namespace lol {
inline constexpr int kFirstMcb = -2;          // word: segment of the first MCB
inline constexpr int kFirstDpb = 0x00;        // far pointer: the first drive parameter block
inline constexpr int kMaxSectorBytes = 0x10;  // word: largest sector of any block device
inline constexpr int kBlockDevices = 0x20;    // byte: block devices installed
inline constexpr int kLastDrive = 0x21;       // byte: LASTDRIVE
inline constexpr int kNulDevice = 0x22;       // the NUL device header (18 bytes)
inline constexpr int kNulNext = kNulDevice + 0x00;       // far pointer: next device
inline constexpr int kNulAttribute = kNulDevice + 0x04;  // word
inline constexpr int kNulName = kNulDevice + 0x0A;       // 8 characters
}  // namespace lol

}  // namespace pc::abi
