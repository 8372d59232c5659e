/*
 * Decides when a run ends and with what status, from a snapshot the caller supplies.
 */
#include "host/frontend/run_policy.h"

namespace frontend {

RunPolicy::RunPolicy(const Options& o)
    : until_idle_(o.until_idle), manual_(o.pc.clock == pc::ClockMode::Manual) {
  if (o.max_seconds) max_ms_ = *o.max_seconds * 1000;
}

bool RunPolicy::Over(const RunView& v, Clock::time_point now) const {
  if (v.state == pc::GuestState::Off || v.state == pc::GuestState::Faulted) return true;
  // Tested before the menu and pending keys, so neither can hold a run past its time limit.
  if (max_ms_ && v.virtual_ms >= *max_ms_) return true;
  if (!until_idle_ || v.keys_pending || v.menu_open) return false;
  if (manual_) return v.state == pc::GuestState::Idle;
  return v.keys_read && now - last_change_ >= kQuiet;
}

// Under the manual clock the passing of host time alone ends nothing, so there is no moment to
// wake for.
std::optional<RunPolicy::Clock::time_point> RunPolicy::NextCheck() const {
  if (!until_idle_ || manual_) return std::nullopt;
  return last_change_ + kQuiet;
}

int RunPolicy::ExitStatus(bool faulted, const std::string& fault_report, int last_exit_code,
                          bool files_written, std::string& err) {
  if (faulted) {
    err += fault_report + "\n";
    return kFaultStatus;
  }
  return files_written ? last_exit_code : 1;
}

}  // namespace frontend
