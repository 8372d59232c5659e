/*
 * Hooks INT 24h with a routine that notes the error and answers for the user; construction
 * installs it at once, and the recorded state then waits for CriticalIOResult to take it.
 */
#include "resident/critical_error.h"

namespace resident {

CriticalErrorUnit::CriticalErrorUnit(Machine& m, pc::RoutineArena& routines,
                                     const FarPtr& startup_handler24, uint8_t& io_result)
    : m_(m), startup_handler24_(startup_handler24), io_result_(io_result) {
  handler_ = routines.Add("critical-error handler", [this](Regs& r) {
    CritErrOccurred = 1;
    CritErrCode = r.Lo(r.di);
    r.set_al(CritErrDos3 ? kCritFail : kCritIgnore);
    return pc::Exit::Iret();
  });
  // Read before the install below, or this would record the unit's own handler.
  PreviousHandler24 = GetVector(m_, 0x24);
  CritErrDos3 = GetDosVersion(m_).major >= 3;
  InstallCriticalErrorHandler();
}

void CriticalErrorUnit::InstallCriticalErrorHandler() {
  SetVector(m_, 0x24, handler_);
  CritErrOccurred = 0;
  CritErrCode = 0;
}

void CriticalErrorUnit::RestoreCriticalErrorHandler(bool to_startup) {
  SetVector(m_, 0x24, to_startup ? startup_handler24_ : PreviousHandler24);
  CritErrOccurred = 0;
}

}  // namespace resident
