// The program's critical-error handler for INT 24h outside pop-ups: it
// records the DOS error code and answers Fail (DOS 3 and later) or Ignore,
// so a file operation on a drive that is not ready fails instead of asking
// the user "Abort, Retry, Ignore".
#pragma once

#include <cstdint>

#include "pc/core/routine_arena.h"
#include "resident/dos_calls.h"

namespace resident {

// Answers an INT 24h handler gives in AL.
inline constexpr uint8_t kCritIgnore = 0;
inline constexpr uint8_t kCritFail = 3;
// What a pending critical error with code 0 is reported as.
inline constexpr uint8_t kCritCodeZeroReport = 0x0D;

// Shared by both critical-error results: low byte the run-time's one I/O
// result (taking it clears it), high byte the recorded critical-error code
// or 0.
inline uint16_t TakeIoResult(uint8_t& io_result, uint8_t& occurred, uint8_t& code) {
  const uint8_t high = occurred ? (code == 0 ? kCritCodeZeroReport : code) : 0;
  const uint16_t result = uint16_t((high << 8) | io_result);
  io_result = 0;
  occurred = 0;
  code = 0;
  return result;
}

class CriticalErrorUnit {
 public:
  // Starts the unit: records the handler found, installs its own.
  // `startup_handler24` is the run-time's start-up table entry for 24h, read
  // when the handler is restored to it (the macro processor's service
  // request 0 rewrites it first); `io_result` the run-time's I/O result,
  // shared with the pop-ups' result.
  CriticalErrorUnit(Machine& m, pc::RoutineArena& routines, const FarPtr& startup_handler24,
                    uint8_t& io_result);

  void InstallCriticalErrorHandler();
  void RestoreCriticalErrorHandler(bool to_startup);
  uint16_t CriticalIOResult() { return TakeIoResult(io_result_, CritErrOccurred, CritErrCode); }
  FarPtr handler() const { return handler_; }

  uint8_t CritErrOccurred = 0;
  uint8_t CritErrCode = 0;
  bool CritErrDos3 = false;
  FarPtr PreviousHandler24{};

 private:
  Machine& m_;
  const FarPtr& startup_handler24_;
  uint8_t& io_result_;
  FarPtr handler_;
};

}  // namespace resident
