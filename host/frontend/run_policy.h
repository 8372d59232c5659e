// When a run of dospc is over and what it exits with: one set of rules for
// the terminal and for headless runs.
//   - the guest has ended (powered off or faulted);
//   - --max-seconds of virtual time have passed;
//   - --until-idle, no typed keys are still on their way and the PC waits
//     for input: under the manual clock the machine says so; under the real
//     clock the keys have all been read and the screen has not changed for
//     kQuiet (the real clock has no idle state to ask for).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/frontend/options.h"

namespace frontend {

// A run's state as the policy needs it.
struct RunView {
  pc::GuestState state = pc::GuestState::Running;
  double virtual_ms = 0;
  bool keys_pending = false;   // typed keys not yet handed to the keyboard
  bool keys_read = true;       // nothing left in the keyboard controller or BIOS buffer
  bool menu_open = false;      // the machine menu holds the keyboard
};

class RunPolicy {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kQuiet{500};
  static constexpr int kFaultStatus = 70;

  explicit RunPolicy(const Options& o);

  // The screen or the keyboard changed at `now`.
  void Changed(Clock::time_point now) { last_change_ = now; }
  bool Over(const RunView& v, Clock::time_point now) const;
  // When Over may next turn true by itself (the end of a quiet spell), if
  // only time passes; none when it will not.
  std::optional<Clock::time_point> NextCheck() const;

  // The exit status: 70 after a machine fault (its report on `err`), 1 when
  // a screen file could not be written, else the last program's exit code.
  static int ExitStatus(bool faulted, const std::string& fault_report, int last_exit_code,
                        bool files_written, std::string& err);

 private:
  bool until_idle_;
  bool manual_;
  std::optional<double> max_ms_;
  Clock::time_point last_change_ = Clock::now();
};

}  // namespace frontend
