// Critical errors: a drive configured not ready or write protected makes
// DOS call INT 24h, as a real DOS does when the hardware refuses.
#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

constexpr uint8_t kCritWriteProtect = 0x00;
constexpr uint8_t kCritNotReady = 0x02;
// AH bits of INT 24h: a write, the data area, and (DOS 3+) the answers allowed.
constexpr uint8_t kAhWrite = 0x01, kAhDataArea = 0x06, kAhFail = 0x08, kAhRetry = 0x10,
                  kAhIgnore = 0x20;
enum : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

}  // namespace

CritOutcome Dos::CheckDrive(Regs& r, uint8_t drive, bool writing) {
  for (;;) {
    const DriveConfig* cfg = drives_.Config(drive);
    if (!cfg) return CritOutcome::Proceed;
    uint8_t code;
    if (cfg->not_ready) code = kCritNotReady;
    else if (writing && cfg->write_protected) code = kCritWriteProtect;
    else return CritOutcome::Proceed;

    const bool dos3 = config().dos.major >= 3;
    Regs q = r;
    uint8_t ah = uint8_t(kAhDataArea | (writing ? kAhWrite : 0));
    if (dos3) ah |= kAhFail | kAhRetry | kAhIgnore;
    q.ax = uint16_t((ah << 8) | drive);
    q.di = code;
    q.bp = kKernelSegment;
    q.si = kBlockDeviceHeader;
    // While the handler runs DOS is out of its critical section and the
    // critical-error byte is set.
    AdjustInDos(-1);
    SetCritByte(1);
    machine().Int(0x24, q);
    SetCritByte(0);
    AdjustInDos(+1);
    last_error_ = DosError(0x13 + code);
    switch (q.al()) {
      case kIgnore: return CritOutcome::Ignored;
      case kRetry: continue;
      case kFail:
        if (dos3) return CritOutcome::Failed;
        [[fallthrough]];
      default:
        if (current_psp_ == root_psp_) return CritOutcome::Failed;  // no program to end
        Terminate(0, ExitType::CriticalError);
    }
  }
}

}  // namespace pc::dos
