// Where screen-save buffers come from: blocks of PC memory. The default
// asks DOS (INT 21h functions 48h and 49h); a program gives its own heap
// through `ProgramFarHeap`.
#pragma once

#include <cstdint>

#include "pc/core/far_ptr.h"
#include "pc/program/program_heap.h"

namespace pc {
class Machine;
}

namespace screen {

class FarHeap {
 public:
  virtual ~FarHeap() = default;
  // A block of at least `bytes` bytes; false (and `out` untouched) when there is none.
  virtual bool Allocate(uint32_t bytes, pc::FarPtr& out) = 0;
  virtual void Free(pc::FarPtr block, uint32_t bytes) = 0;
};

// Paragraph blocks from DOS's memory arena.
class DosHeap : public FarHeap {
 public:
  explicit DosHeap(pc::Machine& m) : m_(m) {}
  bool Allocate(uint32_t bytes, pc::FarPtr& out) override;
  void Free(pc::FarPtr block, uint32_t bytes) override;

 private:
  pc::Machine& m_;
};

// Blocks from the program's own heap, inside its memory block.
class ProgramFarHeap : public FarHeap {
 public:
  explicit ProgramFarHeap(pc::dos::ProgramHeap& heap) : heap_(heap) {}
  bool Allocate(uint32_t bytes, pc::FarPtr& out) override;
  void Free(pc::FarPtr block, uint32_t bytes) override;

 private:
  pc::dos::ProgramHeap& heap_;
};

}  // namespace screen
