/*
 * Gets and returns blocks of PC memory, either from DOS, which counts in 16-byte paragraphs, or
 * from the program's own heap; a failed request returns false.
 */
#include "screen/far_heap.h"

#include "pc/core/machine.h"

namespace screen {

bool DosHeap::Allocate(uint32_t bytes, pc::FarPtr& out) {
  // Rounds up to whole paragraphs: 17 bytes give (17 + 15) / 16 = 2.
  const uint32_t paragraphs = (bytes + 15) / 16;
  if (paragraphs > 0xFFFF) return false;
  pc::Regs q = m_.CallerRegs();
  q.ax = 0x4800;  // allocate memory
  q.bx = uint16_t(paragraphs);
  m_.Int(0x21, q);
  if (q.cf()) return false;
  out = pc::FarPtr{q.ax, 0};
  return true;
}

void DosHeap::Free(pc::FarPtr block, uint32_t) {
  pc::Regs q = m_.CallerRegs();
  q.ax = 0x4900;  // free memory
  q.es = block.segment;
  m_.Int(0x21, q);
}

bool ProgramFarHeap::Allocate(uint32_t bytes, pc::FarPtr& out) {
  const std::optional<pc::FarPtr> block = heap_.Allocate(bytes);
  if (block) out = *block;
  return block.has_value();
}

void ProgramFarHeap::Free(pc::FarPtr block, uint32_t bytes) { heap_.Free(block, bytes); }

}  // namespace screen
