#include "host/frontend/terminal_loop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>

#include "host/frontend/ansi_display.h"
#include "host/frontend/clipboard.h"
#include "host/frontend/headless.h"
#include "host/frontend/key_decoder.h"
#include "host/frontend/key_sequencer.h"
#include "host/frontend/machine_link.h"
#include "host/frontend/menu.h"
#include "host/frontend/repaint.h"
#include "host/frontend/screen_files.h"
#include "host/frontend/screen_reader.h"
#include "host/frontend/terminal.h"
#include "pc/harness/harness.h"
#include "pc/harness/key_script.h"

namespace frontend {

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kFaultStatus = 70;
constexpr Ms kFrame{1000.0 / 60};       // repaint at most 60 times a second
constexpr Ms kQuietFrame{100};          // ... and 10 times once the screen is still
constexpr Ms kQuietAfter{2000};
constexpr Ms kEscTimeout{30};           // a lone ESC after this pause is the Esc key
constexpr Ms kKeyFeed{2};               // pace of typed keys while some wait
constexpr Ms kProtocolAnswer{1000};     // how long the terminal may take to answer
constexpr Ms kQuietIdle{500};           // real clock, --until-idle: still this long is idle
constexpr double kFastFactor = 10;      // "fast" runs virtual time this much quicker
constexpr Ms kStatusShown{4000};        // how long a menu action's result stays on show

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string FreeScreenshotName() {
  for (int n = 1;; ++n) {
    std::string name = "dospc-screen-" + std::to_string(n) + ".txt";
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return name;
  }
}

class Session {
 public:
  Session(const Options& o, Terminal& term, GuestFactory guest)
      : o_(o),
        term_(term),
        guest_(std::move(guest)),
        display_(DetectColorDepth(Env("COLORTERM"), Env("TERM")),
                 [this](std::string_view s) { term_.Write(s); }) {}

  int Run();
  // What to say on standard error once the terminal is back.
  const std::string& messages() const { return err_report_; }
  // A key script typed once the PC has booted (before what the terminal types).
  void AddScript(const std::string& script) {
    const pc::ParsedScript p = pc::ParseKeyScript(script);
    script_.insert(script_.end(), p.events.begin(), p.events.end());
  }

 private:
  void Boot();
  void Handle(const InputEvent& e);
  void Act(MenuAction a);
  void FeedKeys();
  void Paint(Clock::time_point now);
  bool RunIsOver(Clock::time_point now);
  bool manual() const { return o_.pc.clock == pc::ClockMode::Manual; }
  void SetStatus(std::string s) {
    status_ = std::move(s);
    status_until_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(kStatusShown);
  }

  const Options& o_;
  Terminal& term_;
  GuestFactory guest_;
  AnsiDisplay display_;
  std::unique_ptr<pc::Pc> pc_;
  KeyDecoder decoder_;
  KeySequencer keys_;
  std::deque<KeyChange> pending_;
  std::deque<pc::ScriptEvent> script_;       // --keys, still to be typed
  Clock::time_point script_wait_until_{};
  Repainter repainter_;
  MachineMenu menu_;
  bool asking_protocol_ = true;
  bool quit_ = false;
  int quit_status_ = -1;
  bool fast_ = false;
  Clock::time_point last_change_ = Clock::now();
  std::string err_report_;
  std::string status_;  // what the last menu action did, shown for a while
  Clock::time_point status_until_{};
};

void Session::Boot() {
  pc_ = std::make_unique<pc::Pc>(o_.pc);
  pc_->Boot(guest_ ? guest_(*pc_) : GuestMain(*pc_, o_.run));
  if (fast_ && !manual()) pc_->machine().WithBaton([&] { pc_->machine().SetSpeed(kFastFactor); });
  if (manual()) pc_->machine().RunUntilIdle();
  keys_ = KeySequencer{};
  pending_.clear();
  repainter_.Invalidate();
}

void Session::FeedKeys() {
  // The key script's changes go out one by one as the keyboard takes them;
  // its waits hold the rest back.
  while (pending_.empty() && !script_.empty() && Clock::now() >= script_wait_until_) {
    const pc::ScriptEvent e = script_.front();
    script_.pop_front();
    if (e.kind == pc::ScriptEvent::Kind::Wait) {
      script_wait_until_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(Ms(e.ms));
    } else {
      pending_.push_back({e.key, e.kind == pc::ScriptEvent::Kind::Press});
    }
  }
  if (pending_.empty()) return;
  pc_->machine().WithBaton([&] {
    if (!pending_.empty() && KeyboardReady(*pc_)) {
      SendKey(*pc_, pending_.front());
      pending_.pop_front();
    }
  });
}

void Session::Act(MenuAction a) {
  std::vector<KeyChange> out;
  switch (a) {
    case MenuAction::None:
    case MenuAction::Close:
      break;
    case MenuAction::PowerOff:
      quit_ = true;
      break;
    case MenuAction::Reset:
      pc_->machine().PowerOff();
      Boot();
      break;
    case MenuAction::ToggleSpeed:
      fast_ = !fast_;
      menu_.SetSpeedLabel(fast_ ? "fast (x10)" : "normal");
      SetStatus(fast_ ? "speed: fast (x10)" : "speed: normal");
      if (!manual()) pc_->machine().WithBaton([&] { pc_->machine().SetSpeed(fast_ ? kFastFactor : 1); });
      break;
    case MenuAction::Screenshot: {
      Frame f;
      pc_->machine().WithBaton([&] { f = ReadFrame(*pc_); });
      const std::string name = FreeScreenshotName();
      SetStatus(WriteTextFile(name, ScreenText(f)) ? "written: " + name : "cannot write " + name);
      break;
    }
    case MenuAction::CopyText: {
      Frame f;
      pc_->machine().WithBaton([&] { f = ReadFrame(*pc_); });
      term_.Write(ClipboardSequence(TrimmedScreenText(f)));
      SetStatus("the screen's text went to the clipboard");
      break;
    }
    case MenuAction::ScrollLock: keys_.TapKey(PcKey::ScrollLock, 0, out); break;
    case MenuAction::NumLock: keys_.TapKey(PcKey::NumLock, 0, out); break;
    case MenuAction::CapsLock: keys_.TapKey(PcKey::CapsLock, 0, out); break;
    case MenuAction::Break: keys_.TapKey(PcKey::Pause, Mods::kLCtrl, out); break;
    case MenuAction::SendMachineKey: keys_.TapKey(PcKey::RBracket, Mods::kLCtrl, out); break;
  }
  pending_.insert(pending_.end(), out.begin(), out.end());
}

void Session::Handle(const InputEvent& e) {
  if (e.type == InputEvent::Type::KittyFlags) {
    if (asking_protocol_) {
      term_.EnableKittyKeyboard();
      decoder_.SetKittyEvents(true);
    }
    asking_protocol_ = false;
    return;
  }
  if (e.type == InputEvent::Type::DeviceAttrs) {
    asking_protocol_ = false;  // answered without the keyboard protocol
    return;
  }
  if (menu_.is_open()) {
    Act(menu_.Handle(e));
    return;
  }
  if (IsMachineKey(e)) {
    std::vector<KeyChange> out;
    keys_.ReleaseAll(out);
    pending_.insert(pending_.end(), out.begin(), out.end());
    menu_.Open();
    return;
  }
  std::vector<KeyChange> out;
  keys_.Add(e, out);
  pending_.insert(pending_.end(), out.begin(), out.end());
}

void Session::Paint(Clock::time_point now) {
  Frame f;
  pc_->machine().WithBaton([&] { f = ReadFrame(*pc_); });
  menu_.Draw(f);
  if (!status_.empty() && now < status_until_) DrawStatusLine(f, status_);
  if (repainter_.Paint(f, display_)) last_change_ = now;
}

int Session::Run() {
  const ConsoleSize size = term_.Size();
  display_.SetViewport(size.cols, size.rows);
  term_.QueryKeyboardProtocol();
  const Clock::time_point asked = Clock::now();
  Boot();

  Clock::time_point next_paint = Clock::now(), last_byte = Clock::now(), last_step = Clock::now();
  while (!quit_) {
    const pc::GuestState st = pc_->machine().state();
    if (st == pc::GuestState::Off || st == pc::GuestState::Faulted) break;

    Clock::time_point now = Clock::now();
    Clock::time_point wake = next_paint;
    if (decoder_.Pending()) wake = std::min(wake, last_byte + std::chrono::duration_cast<Clock::duration>(kEscTimeout));
    if (!pending_.empty() || !script_.empty())
      wake = std::min(wake, std::max(now + std::chrono::duration_cast<Clock::duration>(kKeyFeed),
                                     pending_.empty() ? script_wait_until_ : now));
    const int timeout = std::max(0, int(Ms(wake - now).count()) + 1);

    pollfd fds[2] = {{term_.fd(), POLLIN, 0}, {term_.signal_fd(), POLLIN, 0}};
    poll(fds, 2, timeout);
    now = Clock::now();

    if (fds[1].revents & POLLIN) {
      while (int sig = term_.NextSignal()) {
        if (sig == SIGWINCH) {
          const ConsoleSize s = term_.Size();
          display_.SetViewport(s.cols, s.rows);
          repainter_.Invalidate();
        } else {
          quit_ = true;
          quit_status_ = 128 + sig;
        }
      }
    }
    std::vector<InputEvent> events;
    if (fds[0].revents & POLLIN) {
      uint8_t buf[4096];
      const size_t n = term_.Read(buf);
      if (n > 0) {
        events = decoder_.Feed(std::string_view(reinterpret_cast<const char*>(buf), n));
        last_byte = now;
        last_change_ = now;
      } else if (fds[0].revents & POLLHUP) {
        quit_ = true;  // the terminal went away
      }
    } else if (decoder_.Pending() && Ms(now - last_byte) >= kEscTimeout) {
      events = decoder_.Timeout();
    }
    if (asking_protocol_ && Ms(now - asked) > kProtocolAnswer) asking_protocol_ = false;
    for (const InputEvent& e : events) Handle(e);
    if (quit_) break;

    FeedKeys();
    if (manual()) {
      const double step = Ms(now - last_step).count() * (fast_ ? kFastFactor : 1);
      pc_->machine().AdvanceTime(std::min(step, 1000.0));
    }
    last_step = now;

    if (now >= next_paint) {
      Paint(now);
      const Ms interval = Ms(now - last_change_) > kQuietAfter ? kQuietFrame : kFrame;
      next_paint = now + std::chrono::duration_cast<Clock::duration>(interval);
    }
    if (RunIsOver(now)) break;
  }

  const bool faulted = pc_->machine().state() == pc::GuestState::Faulted;
  const std::string report = pc_->machine().fault();
  const int code = LastExitCode(*pc_);
  std::ostringstream notes;
  const bool written = WriteScreenFiles(o_, *pc_, notes);
  pc_->machine().PowerOff();
  term_.Restore();
  err_report_ = notes.str();
  if (faulted) {
    err_report_ += report + "\n";
    return kFaultStatus;
  }
  if (quit_status_ >= 0) return quit_status_;
  return written ? code : 1;
}

// --max-seconds of virtual time have passed, or --until-idle and the key
// script is used up and the PC waits for input (under the real clock: its
// keys are read and nothing has changed for a moment).
bool Session::RunIsOver(Clock::time_point now) {
  pc::Machine& m = pc_->machine();
  if (o_.max_seconds) {
    double ms = 0;
    m.WithBaton([&] { ms = pc::CyclesToMs(m.Now()); });
    if (ms >= *o_.max_seconds * 1000) return true;
  }
  if (!o_.until_idle || !script_.empty() || !pending_.empty() || menu_.is_open()) return false;
  if (manual()) return m.state() == pc::GuestState::Idle;
  bool quiet = false;
  m.WithBaton([&] {
    quiet = pc::KeyboardDrained(*pc_);
  });
  return quiet && Ms(now - last_change_) >= kQuietIdle;
}

}  // namespace

int RunInTerminal(const Options& o, std::ostream& err, GuestFactory guest,
                  const std::vector<std::string>& scripts) {
  if (!CanAddressCursor(Env("TERM"))) {
    err << "dospc: this terminal (TERM=" << Env("TERM")
        << ") cannot place the cursor; run with --headless and the screen files instead\n";
    return 1;
  }
  std::string error;
  std::unique_ptr<Terminal> term = Terminal::Open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!term) {
    err << "dospc: " << error << "\n";
    return 1;
  }
  Session s(o, *term, std::move(guest));
  for (const std::string& script : scripts) s.AddScript(script);
  const int status = s.Run();
  term.reset();
  err << s.messages();
  return status;
}

}  // namespace frontend
