// An interactive dospc session over the three host seams: it boots the PC
// (through the harness, as headless runs do), turns the input's bytes into
// PC key changes, draws the PC's screen on the display by damage — fitted
// into the console, the view following the caret when the console is
// smaller — and runs the machine menu. The terminal is one set of seams;
// tests give it a pipe, a recording display and a fixed console.
//
// The host thread sleeps in poll() until input, a signal, or a change the
// screen monitor saw; an idle PC does not wake it. It never waits for the
// guest longer than a moment: a program that never reaches an interrupt
// point still leaves the menu working, and the session gives up on it when
// asked to end (abandoned()).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frontend/key_decoder.h"
#include "host/frontend/key_sequencer.h"
#include "host/frontend/menu.h"
#include "host/frontend/options.h"
#include "host/frontend/repaint.h"
#include "host/frontend/run_policy.h"
#include "host/frontend/screen_monitor.h"
#include "host/frontend/seams.h"
#include "host/frontend/viewport.h"
#include "pc/harness/harness.h"

namespace frontend {

// Makes the guest's main routine for a freshly built PC (tests put their
// own programs in; dospc uses the --run commands and the default start).
using GuestFactory = std::function<std::function<void(pc::Machine&)>(pc::Pc&)>;

class Session {
 public:
  Session(const Options& o, Display& display, InputSource& input, ConsoleServices& console,
          GuestFactory guest = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A key script typed once the PC has booted (before what the input types).
  void AddScript(std::string script) { scripts_.push_back(std::move(script)); }
  // Runs until the PC ends, the menu powers it off, a signal or the run
  // policy ends it; returns dospc's exit status.
  int Run();
  // What to say on standard error once the console is back.
  const std::string& messages() const { return err_report_; }
  // The PC did not stop when asked: its thread is left running, and the
  // process must end without waiting for it.
  bool abandoned() const { return abandoned_; }
  // Times the host thread woke from its wait.
  int wakeups() const { return wakeups_; }
  // Where the screenshots go (default: the current directory).
  void SetScreenshotFolder(std::string folder) { shot_folder_ = std::move(folder); }

 private:
  using Clock = std::chrono::steady_clock;
  void Boot();
  void Handle(const InputEvent& e);
  void Act(MenuAction a);
  void FlushKeys();
  void Paint(Clock::time_point now);
  void SetStatus(std::string s);
  std::optional<Clock::time_point> NextWake(Clock::time_point now) const;
  void ReadInput(Clock::time_point now);
  void ReadSignals();
  int Finish();
  bool manual() const { return o_.pc.clock == pc::ClockMode::Manual; }

  const Options& o_;
  Display& display_;
  InputSource& input_;
  ConsoleServices& console_;
  GuestFactory guest_;
  std::vector<std::string> scripts_;

  ScreenMonitor monitor_;             // outlives the PC, whose events call it
  std::unique_ptr<pc::Harness> h_;
  MonitorView view_;
  RunPolicy policy_;
  KeyDecoder decoder_;
  KeySequencer keys_;
  std::deque<KeyChange> pending_;     // for the PC, not yet handed over
  Viewport viewport_;
  Repainter repainter_;
  MachineMenu menu_;
  ConsoleSize size_;
  bool dirty_ = true;                 // something to draw
  Clock::time_point next_paint_{};    // not before (the repaint rate cap)
  Clock::time_point last_byte_{};
  Clock::time_point asked_{};
  Clock::time_point last_step_{};
  bool asking_protocol_ = true;
  bool quit_ = false;
  int quit_status_ = -1;
  bool fast_ = false;
  bool abandoned_ = false;
  int wakeups_ = 0;
  std::string status_;
  std::optional<Clock::time_point> status_until_;
  std::string shot_folder_;
  std::string err_report_;
};

}  // namespace frontend
