// The DOS memory arena: a chain of memory control blocks in PC memory from
// the first MCB up to the top of conventional memory. Every operation reads
// and writes the real MCBs, so programs that walk the chain see what DOS sees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/abi/dos_errors.h"
#include "pc/core/memory.h"
#include "pc/dos/layout.h"

namespace pc::dos {

using abi::DosError;

struct ArenaBlock {
  uint16_t segment;     // first paragraph of the block (the MCB is one below)
  uint16_t paragraphs;
  uint16_t owner;       // kOwnerFree, kOwnerDos or a PSP segment
  std::string name;     // the MCB's name field
  bool last;
};

class Arena {
 public:
  Arena(Memory& mem, uint16_t first_mcb, uint16_t top) : mem_(mem), first_(first_mcb), top_(top) {}

  // One free block over the whole arena.
  void Init();

  // First fit. On NotEnoughMemory, `largest` is the biggest free block.
  DosError Allocate(uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest);
  // Frees the block at `segment`; `paragraphs` is its size (for releasing what lived there).
  DosError Free(uint16_t segment, uint16_t& paragraphs);
  // Grows into following free blocks or shrinks; on NotEnoughMemory,
  // `largest` is the most the block can have.
  DosError Resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);

  DosError Blocks(std::vector<ArenaBlock>& out) const;
  uint16_t LargestFree() const;
  bool IsBlock(uint16_t segment) const;
  // The owner of the allocated block that holds `linear` (kOwnerFree when
  // the address lies in free memory, outside the arena or in an MCB). Every
  // call of an address without a routine asks (is it x86 code?), so the
  // block last found is remembered: its answer holds while DOS has changed
  // no MCB and the block's own header still reads as it did (a program may
  // write MCBs itself).
  uint16_t OwnerAt(uint32_t linear) const;
  uint16_t SizeOf(uint16_t segment) const;
  void SetOwner(uint16_t segment, uint16_t owner);
  void SetName(uint16_t segment, std::string_view name);

  uint16_t first_mcb() const { return first_; }

 private:
  Mcb Read(uint16_t mcb) const { return mem_.ReadRecord<Mcb>(FarPtr{mcb, 0}); }
  void Write(uint16_t mcb, const Mcb& m) {
    mem_.WriteRecord(FarPtr{mcb, 0}, m);
    ++changes_;
  }
  static bool Valid(const Mcb& m) { return m.kind == 'M' || m.kind == 'Z'; }
  // The MCB after the block at `mcb`. False when the block's size runs past
  // the end of the first megabyte: only a damaged chain does, and one that
  // wraps around can lead back to an earlier block and be walked without end.
  static bool NextMcb(uint16_t mcb, const Mcb& m, uint16_t& next);
  // Merges free blocks that follow the free block at `mcb`.
  void MergeFree(uint16_t mcb);
  void Split(uint16_t mcb, uint16_t paragraphs);

  Memory& mem_;
  uint16_t first_;
  uint16_t top_;
  uint64_t changes_ = 0;  // MCB writes so far
  // The block OwnerAt found last: its MCB's segment and header, and the
  // count of MCB writes then.
  struct FoundBlock {
    uint64_t changes = ~uint64_t(0);
    uint16_t mcb = 0;
    Mcb header{};
  };
  mutable FoundBlock found_;
};

// Owner and free-memory summary of the arena, as a MEM-like report shows it.
struct MemoryReport {
  std::vector<ArenaBlock> blocks;
  uint32_t free_bytes = 0;
  uint32_t largest_free_bytes = 0;
  // Text of the report, one line per block: segment, size, owner.
  std::string Text() const;
};

}  // namespace pc::dos
