// The program heap: the memory between the end of a program's load module
// and its heap end, inside the program's own memory block.
//
// Blocks are handed out in 8-byte units. Memory above the heap top has never
// been used; below it, the free blocks form a chain sorted by address, kept
// in the free blocks themselves (the address of the next free block, then
// this block's size), so the bookkeeping is bytes of PC memory like the
// blocks. An allocated block carries no header: it is freed with the size it
// was allocated with. A freed block merges with its free neighbours, and free
// memory that reaches the top lowers the top again.
//
// The heap reads its top and end through the program's context, so when
// code going resident moves the heap end, the heap's free space follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pc/core/far_ptr.h"
#include "pc/core/memory.h"

namespace pc::dos {

class ProgramHeap {
 public:
  static constexpr uint32_t kUnit = 8;

  // `org`, `top` and `end` are the program context's heap origin, heap top
  // (first byte never handed out) and heap end.
  ProgramHeap(Memory& mem, const FarPtr& org, FarPtr& top, const FarPtr& end)
      : mem_(mem), org_(org), top_(top), end_(end) {}
  ProgramHeap(const ProgramHeap&) = delete;
  ProgramHeap& operator=(const ProgramHeap&) = delete;

  // A block of at least `bytes` bytes (first fit below the top, else from the
  // top); nothing when no block is large enough or `bytes` is 0.
  std::optional<FarPtr> Allocate(uint32_t bytes);
  // A block from the top at a paragraph boundary (offset 0): memory a program
  // keeps for good (routine areas, stacks, buffers given to DOS by segment).
  std::optional<FarPtr> AllocateParagraphs(uint32_t bytes);
  // Gives a block back. False, and nothing changed, when it is not a block of
  // this heap (outside it, misaligned, or overlapping free memory).
  bool Free(FarPtr block, uint32_t bytes);

  // The largest block that Allocate can give now, and all free bytes.
  uint32_t LargestFree() const;
  uint32_t TotalFree() const;
  // The largest free block there would be if `blocks` (allocated blocks,
  // given as address and size) were freed; nothing changes.
  struct Block {
    FarPtr at;
    uint32_t bytes;
  };
  uint32_t LargestFreeIfFreed(std::span<const Block> blocks) const;
  // The bytes a request of `bytes` occupies.
  static constexpr uint32_t BlockBytes(uint32_t bytes) { return (bytes + kUnit - 1) & ~(kUnit - 1); }

  // The free chain, lowest address first (for tests and reports).
  struct FreeBlock {
    uint32_t linear;
    uint32_t bytes;
  };
  template <class F>
  void ForEachFree(F f) const {
    for (uint32_t at = first_free_; at != 0; at = Next(at)) f(FreeBlock{at, Size(at)});
  }

 private:
  static FarPtr Normal(uint32_t linear) { return FarPtr{uint16_t(linear >> 4), uint16_t(linear & 15)}; }
  uint32_t Top() const { return top_.Linear(); }
  uint32_t AlignedTop() const { return BlockBytes(Top()); }
  uint32_t EndFree() const;  // bytes between the (aligned) top and the end
  uint32_t Next(uint32_t at) const { return mem_.ReadFar(Normal(at)).Linear(); }
  uint32_t Size(uint32_t at) const { return mem_.Read32(Normal(at).Plus(4)); }
  // Writes a free-chain node; `next` 0 ends the chain.
  void SetNode(uint32_t at, uint32_t next, uint32_t size);
  void SetNext(uint32_t prev, uint32_t next);

  Memory& mem_;
  const FarPtr& org_;
  FarPtr& top_;
  const FarPtr& end_;
  uint32_t first_free_ = 0;  // linear address of the lowest free block, 0 for none
};

}  // namespace pc::dos
