/*
 * Manages a program's heap inside emulated memory: freed blocks are reused first, then memory
 * above the top. The free chain lives in the free blocks themselves, and first_free_ holds the
 * linear address of the first, 0 meaning none. Free keeps the chain sorted by address with
 * touching blocks merged, and Allocate preserves that order. Allocated blocks carry no header, so
 * the caller must give Free the size.
 */
#include "pc/program/program_heap.h"

#include <algorithm>
#include <vector>

namespace pc::dos {

// An end at or below the top counts as no room; the plain subtraction would wrap.
uint32_t ProgramHeap::EndFree() const {
  const uint32_t top = AlignedTop(), end = end_.Linear();
  return end > top ? end - top : 0;
}

// A node fills the first 8 bytes of its block: the far link, then the size. No successor is stored
// as 0000:0000.
void ProgramHeap::SetNode(uint32_t at, uint32_t next, uint32_t size) {
  mem_.WriteFar(Normal(at), next ? Normal(next) : FarPtr{});
  mem_.Write32(Normal(at).Plus(4), size);
}

void ProgramHeap::SetNext(uint32_t prev, uint32_t next) {
  if (prev == 0) {
    first_free_ = next;
    return;
  }
  mem_.WriteFar(Normal(prev), next ? Normal(next) : FarPtr{});
}

std::optional<FarPtr> ProgramHeap::Allocate(uint32_t bytes) {
  if (bytes == 0 || bytes > kAddressSpace) return std::nullopt;
  const uint32_t need = BlockBytes(bytes);
  uint32_t prev = 0;
  // First fit: for a need of 24, a free block of 16 is passed over, and one of 40 leaves 16 free
  // at its address + 24.
  for (uint32_t at = first_free_; at != 0; prev = at, at = Next(at)) {
    const uint32_t size = Size(at);
    if (size < need) continue;
    if (size == need) {
      SetNext(prev, Next(at));
    } else {
      // The rest of the block stays free, in the same place in the chain.
      SetNode(at + need, Next(at), size - need);
      SetNext(prev, at + need);
    }
    return Normal(at);
  }
  if (need > EndFree()) return std::nullopt;
  const uint32_t at = AlignedTop();
  top_ = Normal(at + need);
  return Normal(at);
}

std::optional<FarPtr> ProgramHeap::AllocateParagraphs(uint32_t bytes) {
  // Only memory above the top is used, not the chain. With the top at 0x1234, 20 bytes start at
  // 0x1240 and the new top is 0x1260.
  const uint32_t start = (Top() + 15) & ~15u;
  const uint64_t end = uint64_t(start) + bytes;
  if (end > end_.Linear()) return std::nullopt;
  // A gap below the paragraph boundary is not lost: it becomes free memory.
  const uint32_t gap_from = AlignedTop();
  // The top has to move before the gap is freed, because Free refuses a block beyond the current
  // top.
  top_ = FarPtr{uint16_t(((end + 15) & ~uint64_t(15)) >> 4), 0};
  if (start > gap_from) Free(Normal(gap_from), start - gap_from);
  return FarPtr{uint16_t(start >> 4), 0};
}

bool ProgramHeap::Free(FarPtr block, uint32_t bytes) {
  const uint32_t at = block.Linear();
  const uint32_t size = BlockBytes(bytes);
  if (bytes == 0 || at % kUnit != 0 || at < org_.Linear() || uint64_t(at) + size > AlignedTop())
    return false;
  // The free neighbours: prev ends at or before the block, next starts at or after it.
  uint32_t before_prev = 0, prev = 0, next = first_free_;
  while (next != 0 && next < at) {
    before_prev = prev;
    prev = next;
    next = Next(next);
  }
  // Overlap with a free neighbour is refused before anything is written, which also catches a
  // block freed twice.
  if (prev != 0 && prev + Size(prev) > at) return false;
  if (next != 0 && at + size > next) return false;

  // Freeing 0x10 bytes at 0x120 between free blocks 0x100 (0x20 long) and 0x130 (0x40 long) leaves
  // one node at 0x100, 0x70 long.
  uint32_t length = size, after = next;
  if (next != 0 && at + size == next) {
    length += Size(next);
    after = Next(next);
  }
  uint32_t node = at, node_prev = prev;
  if (prev != 0 && prev + Size(prev) == at) {
    node = prev;
    // prev becomes the merged node itself, so the link to rewrite is the one before it.
    node_prev = before_prev;
    length += Size(prev);
  }
  if (after == 0 && node + length >= AlignedTop()) {
    // Free memory that reaches the top goes back above the top.
    SetNext(node_prev, 0);
    top_ = Normal(node);
    return true;
  }
  SetNode(node, after, length);
  SetNext(node_prev, node);
  return true;
}

uint32_t ProgramHeap::LargestFree() const {
  uint32_t largest = EndFree();
  ForEachFree([&](FreeBlock b) { largest = std::max(largest, b.bytes); });
  return largest;
}

// Works on a copied list, so the heap stays untouched. The given blocks must be allocated ones
// that do not overlap.
uint32_t ProgramHeap::LargestFreeIfFreed(std::span<const Block> blocks) const {
  std::vector<FreeBlock> spans;
  ForEachFree([&](FreeBlock b) { spans.push_back(b); });
  for (const Block& b : blocks)
    if (b.bytes != 0) spans.push_back({b.at.Linear(), BlockBytes(b.bytes)});
  if (EndFree() != 0) spans.push_back({AlignedTop(), EndFree()});
  std::sort(spans.begin(), spans.end(), [](FreeBlock a, FreeBlock b) { return a.linear < b.linear; });
  uint32_t largest = 0, run_start = 0, run_end = 0;
  for (const FreeBlock& b : spans) {
    // Touching spans extend the run, as Free would merge them; a hole starts a new one.
    if (b.linear != run_end) run_start = b.linear;
    run_end = b.linear + b.bytes;
    largest = std::max(largest, run_end - run_start);
  }
  return largest;
}

// This sums separate pieces, so one request for the total can still fail.
uint32_t ProgramHeap::TotalFree() const {
  uint32_t total = EndFree();
  ForEachFree([&](FreeBlock b) { total += b.bytes; });
  return total;
}

}  // namespace pc::dos
