#include "host/frontend/headless.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/frontend/machine_link.h"
#include "host/frontend/screen_files.h"
#include "host/frontend/screen_reader.h"
#include "pc/harness/harness.h"

namespace frontend {

namespace {

constexpr int kFaultStatus = 70;
constexpr double kStepMs = 1000;  // virtual time per step while waiting for the end
constexpr double kBudgetMs = 600000;  // a run's budget when --max-seconds sets none
constexpr double kQuietMs = 500;      // real clock: this long without change is idle

bool Finished(pc::GuestState s) { return s == pc::GuestState::Off || s == pc::GuestState::Faulted; }

// Real-time clock: whether the typed keys have all been read, and the
// screen's text and attributes now.
bool QuietUnderRealClock(pc::Harness& h, std::string& screen) {
  bool quiet = false;
  Frame f;
  h.machine().WithBaton([&] {
    quiet = !h.machine().scheduler().HasInput() && pc::KeyboardDrained(h.pc());
    f = ReadFrame(h.pc());
  });
  screen = ScreenText(f) + AttributeText(f);
  return quiet;
}

}  // namespace

bool WriteScreenFiles(const Options& o, pc::Pc& pc, std::ostream& err) {
  if (o.screen_out.empty() && o.attrs_out.empty()) return true;
  Frame f;
  pc.machine().WithBaton([&] { f = ReadFrame(pc); });
  bool ok = true;
  if (!o.screen_out.empty() && !WriteTextFile(o.screen_out, ScreenText(f))) {
    err << "dospc: cannot write " << o.screen_out << "\n";
    ok = false;
  }
  if (!o.attrs_out.empty() && !WriteTextFile(o.attrs_out, AttributeText(f))) {
    err << "dospc: cannot write " << o.attrs_out << "\n";
    ok = false;
  }
  return ok;
}

int RunHeadless(const Options& o, const std::vector<std::string>& scripts, std::ostream& err) {
  pc::Harness h(o.pc);
  pc::Machine& m = h.machine();
  const bool manual = o.pc.clock == pc::ClockMode::Manual;
  const auto started = std::chrono::steady_clock::now();
  auto elapsed_ms = [&]() -> double {
    if (manual) return pc::CyclesToMs(m.Now());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };
  const double limit_ms = o.max_seconds ? *o.max_seconds * 1000.0 : 1e300;

  auto left_ms = [&] { return limit_ms - elapsed_ms(); };
  if (manual) {
    // Boot as the harness does, but with the first run limited to what
    // --max-seconds leaves.
    h.pc().Boot(GuestMain(h.pc(), o.run));
    h.RunUntilIdle(std::min(left_ms(), kBudgetMs));
  } else {
    h.Boot(GuestMain(h.pc(), o.run));
  }
  for (const std::string& script : scripts) {
    if (Finished(h.state()) || left_ms() <= 0) break;
    if (!h.Type(script)) {
      if (Finished(h.state())) break;
      err << "dospc: key script: " << h.error() << "\n";
      return 2;
    }
  }

  std::string last_screen;
  auto quiet_since = std::chrono::steady_clock::now();
  for (pc::GuestState s; !Finished(s = h.state());) {
    const double left = left_ms();
    if (left <= 0) break;
    if (!manual) {
      // The real clock has no idle state to ask for: the PC counts as idle
      // once its keys are all read and its screen has stayed the same for
      // kQuietMs.
      if (o.until_idle) {
        std::string screen;
        const bool quiet = QuietUnderRealClock(h, screen);
        const auto now = std::chrono::steady_clock::now();
        if (!quiet || screen != last_screen) quiet_since = now;
        last_screen = std::move(screen);
        if (std::chrono::duration<double, std::milli>(now - quiet_since).count() >= kQuietMs) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(int(std::min(left, 50.0)) + 1));
    } else if (s == pc::GuestState::Idle) {
      // Waiting for input: only time passing can change anything now.
      if (o.until_idle) break;
      h.AdvanceTime(std::min(left, kStepMs));
    } else {
      h.RunUntilIdle(std::min(left, kStepMs));  // busy: its time budget ran out
    }
  }

  const bool faulted = h.state() == pc::GuestState::Faulted;
  bool ok = WriteScreenFiles(o, h.pc(), err);
  const int code = LastExitCode(h.pc());
  const std::string report = h.fault();
  h.PowerOff();
  if (faulted) {
    err << report << "\n";
    return kFaultStatus;
  }
  return ok ? code : 1;
}

}  // namespace frontend
