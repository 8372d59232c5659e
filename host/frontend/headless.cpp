#include "host/frontend/headless.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "host/frontend/machine_link.h"
#include "host/frontend/run_policy.h"
#include "host/frontend/screen_monitor.h"
#include "host/frontend/screen_picture.h"
#include "host/frontend/screen_files.h"
#include "host/frontend/screen_reader.h"
#include "pc/harness/harness.h"

namespace frontend {

namespace {

constexpr double kStepMs = 1000;  // virtual time per step while waiting for the end
constexpr double kBudgetMs = 600000;  // a run's budget when --max-seconds sets none

bool Finished(pc::GuestState s) { return s == pc::GuestState::Off || s == pc::GuestState::Faulted; }

}  // namespace

std::string WriteScreenPng(const std::string& path, const Frame& f, pc::Adapter adapter,
                           double virtual_ms) {
  // CGA characters and the 43- and 50-row modes are 8 lines high.
  const int height = adapter == pc::Adapter::Cga || f.rows > 25 ? 8 : 16;
  ConsoleFont font;
  std::string error;
  if (!LoadSystemFont(height, font, error)) return error + " (the console-data package has it)";
  if (!WritePng(path, RenderFrame(f, font, BlinkAt(virtual_ms)))) return "cannot write " + path;
  return {};
}

bool WriteScreenFiles(const Options& o, pc::Pc& pc, std::ostream& err) {
  if (o.screen_out.empty() && o.attrs_out.empty() && o.png_out.empty()) return true;
  Frame f;
  double virtual_ms = 0;
  pc.machine().WithBaton([&] {
    f = ReadFrame(pc);
    virtual_ms = pc::CyclesToMs(pc.machine().Now());
  });
  bool ok = true;
  if (!o.screen_out.empty() && !WriteTextFile(o.screen_out, ScreenText(f))) {
    err << "dospc: cannot write " << o.screen_out << "\n";
    ok = false;
  }
  if (!o.attrs_out.empty() && !WriteTextFile(o.attrs_out, AttributeText(f))) {
    err << "dospc: cannot write " << o.attrs_out << "\n";
    ok = false;
  }
  if (!o.png_out.empty()) {
    if (const std::string e = WriteScreenPng(o.png_out, f, pc.config().adapter, virtual_ms); !e.empty()) {
      err << "dospc: " << e << "\n";
      ok = false;
    }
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
    // A program the keys set going may never wait for more: typing ends
    // with the time --max-seconds leaves, as the run does.
    if (manual) h.type_budget_ms = std::min(left_ms(), kBudgetMs);
    if (!h.Type(script)) {
      if (Finished(h.state())) break;
      err << "dospc: key script: " << h.error() << "\n";
      return 2;
    }
  }

  RunPolicy policy(o);
  ScreenMonitor monitor;
  if (!manual) m.WithBaton([&] { monitor.Watch(h); });
  policy.Changed(std::chrono::steady_clock::now());
  for (pc::GuestState s; !Finished(s = h.state());) {
    const double left = left_ms();
    if (left <= 0) break;
    if (!manual) {
      // The real clock: the host sleeps until the monitor sees a change or
      // a quiet spell (or the time limit) may have ended the run.
      int timeout = int(std::min(left, kStepMs)) + 1;
      if (const auto check = policy.NextCheck()) {
        const auto until = *check - std::chrono::steady_clock::now();
        timeout = std::clamp(int(std::chrono::duration<double, std::milli>(until).count()) + 1, 0, timeout);
      }
      pollfd fd{monitor.fd(), POLLIN, 0};
      poll(&fd, 1, timeout);
      const auto now = std::chrono::steady_clock::now();
      RunView v;
      if (fd.revents & POLLIN) policy.Changed(now);
      const MonitorView seen = monitor.Take();
      v.state = h.state();
      v.virtual_ms = seen.virtual_ms;
      v.keys_pending = seen.keys_pending;
      v.keys_read = seen.keys_read;
      if (policy.Over(v, now)) break;
    } else if (s == pc::GuestState::Idle) {
      // Waiting for input: only time passing can change anything now.
      if (o.until_idle) break;
      h.AdvanceTime(std::min(left, kStepMs));
    } else {
      h.RunUntilIdle(std::min(left, kStepMs));  // busy: its time budget ran out
    }
  }

  const bool faulted = h.state() == pc::GuestState::Faulted;
  const bool ok = WriteScreenFiles(o, h.pc(), err);
  const int code = LastExitCode(h.pc());
  const std::string report = h.fault();
  h.PowerOff();
  std::string notes;
  const int status = RunPolicy::ExitStatus(faulted, report, code, ok, notes);
  err << notes;
  return status;
}

}  // namespace frontend
