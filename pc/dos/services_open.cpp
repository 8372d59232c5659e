// 6Ch: extended open or create, as DOS 4 and later have it, made of the
// attribute query (43h), open (3Dh) and create (3Ch).
#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

constexpr uint16_t kOpenedExisting = 1, kCreated = 2, kReplaced = 3;

// AL = 00h; BL = access and sharing mode, CX = attributes for a new file,
// DL = what to do: low nibble if the file exists (0 fail, 1 open, 2
// replace), high nibble if not (0 fail, 1 create); DS:SI = the name.
// Returns AX = handle, CX = 1 opened, 2 created, 3 replaced.
void ExtendedOpen(Dos& d, Regs& r) {
  if (r.al() != 0x00) return d.Unimplemented(r);
  Machine& m = d.machine();
  Regs q = r;
  q.ax = 0x4300;
  q.dx = r.si;
  m.Int(0x21, q);
  const bool exists = !q.cf();
  const uint8_t if_exists = r.dl() & 0x0F, if_not = uint8_t(r.dl() >> 4);
  uint16_t outcome = 0;
  q = r;
  q.dx = r.si;
  if (exists && if_exists == 1) {
    q.ax = uint16_t(0x3D00 | r.bl());
    outcome = kOpenedExisting;
  } else if (exists && if_exists == 2) {
    q.ax = 0x3C00;
    outcome = kReplaced;
  } else if (!exists && if_not == 1) {
    q.ax = 0x3C00;
    outcome = kCreated;
  } else {
    return d.Fail(r, exists ? DosError::FileExists : DosError::FileNotFound);
  }
  m.Int(0x21, q);
  if (q.cf()) return d.Fail(r, DosError(q.ax));
  r.ax = q.ax;
  r.cx = outcome;
  d.Succeed(r);
}

}  // namespace

void AddOpenServices(ServiceTable& t) { t[0x6C] = ExtendedOpen; }

}  // namespace pc::dos
