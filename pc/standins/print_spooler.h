// The print spooler stand-in on INT 2Fh (multiplex number 01h): AX = 0100h
// answers AL = FFh (installed); AX = 0101h submits the file named by the
// level-0 packet at DS:DX, which is "printed" by copying it into the
// configured spool folder. The queue holds kQueueSize files; a file leaves
// it kPrintMs of virtual time after it was submitted. Errors come back with
// carry set and the DOS error in AX: file or path not found, invalid drive,
// access denied, queue full (08h), name too long (0Ch).
#pragma once

#include <deque>
#include <filesystem>
#include <string>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"

namespace pc::standins {

class PrintSpooler : public Component {
 public:
  static constexpr size_t kQueueSize = 10;
  static constexpr double kPrintMs = 2000;

  void Boot(Pc& pc) override;
  // Files submitted so far, in order (their DOS paths).
  const std::deque<std::string>& queue() const { return queue_; }

 private:
  Exit Multiplex(Regs& r);
  uint16_t Submit(FarPtr packet);

  Pc* pc_ = nullptr;
  FarPtr previous_;
  std::unique_ptr<RoutineArena> routines_;
  std::deque<std::string> queue_;
};

}  // namespace pc::standins
