/*
 * Carries out file calls for a command by passing each DOS result through Record and then Failed,
 * which merges it with any pending critical error into one yes or no.
 */
#include "keylo/popup_file.h"

#include "keylo/keylo.h"

namespace keylo {

bool PopupFile::Failed(DosError e) {
  // Both are fetched before the test, because || would stop at the first error and leave the other
  // pending.
  const uint16_t popup = k_.dos->IOResult();
  const uint16_t critical = k_.crit->CriticalIOResult();
  return e != DosError::None || popup != 0 || critical != 0;
}

bool PopupFile::Read(Handle h, std::span<uint8_t> buf) {
  uint16_t got = 0;
  const DosError e = k_.dos->Record(k_.dos->files.Read(h, buf, got));
  return !Failed(e) && got == buf.size();
}

bool PopupFile::Write(Handle h, std::span<const uint8_t> buf) {
  uint16_t put = 0;
  const DosError e = k_.dos->Record(k_.dos->files.Write(h, buf, put));
  return !Failed(e) && put == buf.size();
}

bool PopupFile::ReadInto(Handle h, pc::FarPtr to, uint16_t count, uint16_t& got) {
  pc::Regs q = k_.m.CallerRegs();
  q.ax = 0x3F00;
  q.bx = h;
  q.cx = count;
  q.ds = to.segment;
  q.dx = to.offset;
  k_.m.Int(0x21, q);
  // With carry set AX holds the error code, not a byte count.
  got = q.cf() ? 0 : q.ax;
  return !Failed(k_.dos->Record(q.cf() ? DosError(q.ax) : DosError::None));
}

bool PopupFile::Close(Handle h) { return !Failed(k_.dos->Record(k_.dos->files.Close(h))); }

}  // namespace keylo
