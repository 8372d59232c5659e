// INT 21h memory services on the arena of memory control blocks.
#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

// 48h: allocate BX paragraphs; AX = segment, or BX = largest free block.
void Allocate(Dos& d, Regs& r) {
  uint16_t seg = 0, largest = 0;
  const DosError e = d.arena().Allocate(r.bx, d.current_psp(), seg, largest);
  if (e != DosError::None) {
    d.Fail(r, e);
    r.bx = largest;
    return;
  }
  r.ax = seg;
  d.Succeed(r);
}

// 49h: free the block at ES; what was registered inside it goes with it.
void Free(Dos& d, Regs& r) {
  if (!d.arena().IsBlock(r.es)) return d.Fail(r, DosError::InvalidBlock);
  d.FreeBlock(r.es);
  d.Succeed(r);
}

// 4Ah: resize the block at ES to BX paragraphs; BX = most possible on failure.
void Resize(Dos& d, Regs& r) {
  uint16_t largest = 0;
  const uint16_t old = d.arena().IsBlock(r.es) ? d.arena().SizeOf(r.es) : 0;
  const DosError e = d.arena().Resize(r.es, r.bx, largest);
  if (e != DosError::None) {
    d.Fail(r, e);
    r.bx = largest;
    return;
  }
  // Memory given back no longer holds the owner's routines.
  if (r.bx < old)
    d.machine().ReleaseRoutines((uint32_t(r.es) + r.bx) << 4, ((uint32_t(r.es) + old) << 4) - 1);
  d.Succeed(r);
}

}  // namespace

void AddMemoryServices(ServiceTable& t) {
  t[0x48] = Allocate;
  t[0x49] = Free;
  t[0x4A] = Resize;
}

}  // namespace pc::dos
