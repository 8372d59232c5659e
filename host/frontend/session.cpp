/*
 * Runs one PC session on the host thread as a poll loop. Run boots the PC, then on each pass
 * sleeps until NextWake's deadline or a ready descriptor, turns input into key changes, hands them
 * over, takes the monitor's newest view and paints if that is due. Key changes from typing and
 * from menu actions share pending_, which keeps their order; dirty_ asks for a paint and
 * next_paint_ delays it. Finish collects the exit code, writes the screen files and settles the
 * exit status.
 */
#include "host/frontend/session.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "host/frontend/headless.h"
#include "host/frontend/machine_link.h"
#include "host/frontend/screen_files.h"
#include "host/frontend/screen_reader.h"

namespace frontend {

namespace {

using Ms = std::chrono::duration<double, std::milli>;
using Clock = std::chrono::steady_clock;

Clock::duration Of(Ms ms) { return std::chrono::duration_cast<Clock::duration>(ms); }

constexpr Ms kFrame{1000.0 / 60};            // repaint at most 60 times a second
constexpr Ms kEscTimeout{30};                // a lone ESC after this pause is the Esc key
constexpr Ms kKeyRetry{5};                   // keys the guest could not take yet
constexpr Ms kProtocolAnswer{1000};          // how long the terminal may take to answer
constexpr Ms kStatusShown{4000};             // how long a menu action's result stays on show
constexpr std::chrono::milliseconds kBatonWait{20};   // a moment: the guest is busy
constexpr std::chrono::milliseconds kStopGrace{1500};  // the guest must stop within this
constexpr double kFastFactor = 10;           // "fast" runs virtual time this much quicker
constexpr int kKeyGapMs = 2;                 // between typed key changes

std::string FreeScreenshotName(const std::string& folder) {
  // Takes the first free number, so gaps are reused: with 1 and 3 present the name gets 2. If the
  // lookup itself fails, exists gives false and that name is returned, which ends the loop.
  for (int n = 1;; ++n) {
    const std::string name = "dospc-screen-" + std::to_string(n) + ".txt";
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(folder) / name, ec)) return name;
  }
}

}  // namespace

Session::Session(const Options& o, Display& display, InputSource& input, ConsoleServices& console,
                 GuestFactory guest)
    : o_(o),
      display_(display),
      input_(input),
      console_(console),
      guest_(std::move(guest)),
      policy_(o) {
  menu_.SetCpuLabel(pc::CpuName(o.pc.cpu));
}

Session::~Session() {
  // A PC that never stopped cannot be joined: leave it to the process's end.
  if (abandoned_) (void)h_.release();
}

// Serves both the start and the menu's reset. The monitor is attached before the guest starts.
// Keys still waiting for an earlier PC are dropped and the sequencer starts anew, so nothing typed
// before a reset reaches the new PC.
void Session::Boot() {
  h_ = std::make_unique<pc::Harness>(o_.pc);
  h_->key_gap_ms = kKeyGapMs;
  pc::Machine& m = h_->machine();
  m.WithBaton([&] { monitor_.Watch(*h_); });
  // The host sleeps until something happens: the guest's end is something.
  struct EndWakes {
    ScreenMonitor& monitor;
    ~EndWakes() { monitor.GuestEnding(); }
  };
  h_->Boot([this, main = guest_ ? guest_(h_->pc()) : GuestMain(h_->pc(), o_.run)](pc::Machine& guest_machine) {
    // An object in the guest's function, so that GuestEnding is called whether main returns or
    // throws.
    const EndWakes wake{monitor_};
    main(guest_machine);
  });
  if (fast_ && !manual()) m.WithBaton([&] { m.SetSpeed(kFastFactor); });
  keys_ = KeySequencer{};
  pending_.clear();
  view_ = monitor_.Take();
  repainter_.Invalidate();
  dirty_ = true;
}

void Session::SetStatus(std::string s) {
  status_ = std::move(s);
  status_until_ = Clock::now() + Of(kStatusShown);
  dirty_ = true;
}

// Does not wait: while the baton is taken, pending_ stays as it is and NextWake brings the loop
// back in 5 ms. The queue is cleared under the baton, right after the handover, so a key is not
// queued twice.
void Session::FlushKeys() {
  if (pending_.empty()) return;
  // The harness hands them to the keyboard as it has room.
  h_->machine().TryWithBaton(
      [&] {
        for (const KeyChange& k : pending_) h_->QueueKeyChange(k.key, k.pressed);
        pending_.clear();
      },
      std::chrono::milliseconds(0));
}

void Session::Act(MenuAction a) {
  std::vector<KeyChange> out;
  pc::Machine& m = h_->machine();
  switch (a) {
    case MenuAction::None:
    case MenuAction::Close:
      break;
    case MenuAction::PowerOff:
      quit_ = true;
      break;
    case MenuAction::Reset:
      // The empty call tests whether the guest yields the baton within 1.5 s before PowerOff is
      // tried. m refers into the harness that Boot replaces, so it must not be used after Boot.
      if (!m.TryWithBaton([] {}, kStopGrace)) {
        SetStatus("the PC does not answer: it cannot be reset");
        break;
      }
      m.PowerOff();
      Boot();
      break;
    case MenuAction::ToggleSpeed:
      fast_ = !fast_;
      menu_.SetSpeedLabel(fast_ ? "fast (x10)" : "normal");
      if (!manual()) m.TryWithBaton([&] { m.SetSpeed(fast_ ? kFastFactor : 1); }, kStopGrace);
      SetStatus(fast_ ? "speed: fast (x10)" : "speed: normal");
      break;
    case MenuAction::Screenshot: {
      // The text and, beside it, the picture.
      const std::string name = FreeScreenshotName(shot_folder_);
      const std::string path = (std::filesystem::path(shot_folder_) / name).string();
      if (!WriteTextFile(path, ScreenText(view_.frame))) {
        SetStatus("cannot write " + name);
        break;
      }
      const std::string png = name.substr(0, name.size() - 4) + ".png";
      const std::string e =
          WriteScreenPng((std::filesystem::path(shot_folder_) / png).string(), view_.frame,
                         o_.pc.adapter, view_.virtual_ms);
      SetStatus(e.empty() ? "written: " + name + ", " + png : "written: " + name + "; " + e);
      break;
    }
    case MenuAction::CopyText:
      console_.SetClipboard(TrimmedScreenText(view_.frame));
      SetStatus("the screen's text went to the clipboard");
      break;
    case MenuAction::ScrollLock:
      keys_.TapKey(PcKey::ScrollLock, 0, out);
      SetStatus("Scroll Lock pressed");
      break;
    case MenuAction::NumLock:
      keys_.TapKey(PcKey::NumLock, 0, out);
      SetStatus("Num Lock pressed");
      break;
    case MenuAction::CapsLock:
      keys_.TapKey(PcKey::CapsLock, 0, out);
      SetStatus("Caps Lock pressed");
      break;
    case MenuAction::Break:
      keys_.TapKey(PcKey::Pause, Mods::kLCtrl, out);
      SetStatus("Ctrl+Break sent to the PC");
      break;
    case MenuAction::SendMachineKey:
      keys_.TapKey(PcKey::RBracket, Mods::kLCtrl, out);
      SetStatus("Ctrl+] sent to the PC");
      break;
  }
  pending_.insert(pending_.end(), out.begin(), out.end());
}

void Session::Handle(const InputEvent& e) {
  if (e.type == InputEvent::Type::KittyFlags) {
    // An answer later than the one-second limit is swallowed but does not switch the protocol on.
    if (asking_protocol_) {
      console_.EnableKittyKeyboard();
      decoder_.SetKittyEvents(true);
    }
    asking_protocol_ = false;
    return;
  }
  if (e.type == InputEvent::Type::DeviceAttrs) {
    asking_protocol_ = false;  // answered without the keyboard protocol
    return;
  }
  std::vector<KeyChange> out;
  if (menu_.is_open()) {
    Act(menu_.Handle(e));
    dirty_ = true;
  } else if (IsMachineKey(e)) {
    // Keys held now are released in the PC first: once the menu is open it gets the events, so the
    // PC would not see their release.
    keys_.ReleaseAll(out);
    menu_.Open();
    dirty_ = true;
  } else {
    keys_.Add(e, out);
  }
  pending_.insert(pending_.end(), out.begin(), out.end());
}

void Session::Paint(Clock::time_point now) {
  // The menu and the status line go on this copy, so view_.frame stays the PC's own screen for
  // screenshots and the clipboard.
  Frame f = viewport_.Apply(view_.frame, size_);
  menu_.Draw(f);
  if (status_until_ && now < *status_until_) DrawStatusLine(f, status_);
  repainter_.Paint(f, display_);
  dirty_ = false;
  next_paint_ = now + Of(kFrame);
}

// Gives the nearest of the deadlines that apply, or nothing when the loop may sleep until a
// descriptor is ready. A new timed condition in Run needs its deadline here, or it is noticed only
// at the next unrelated wake.
std::optional<Clock::time_point> Session::NextWake(Clock::time_point now) const {
  std::optional<Clock::time_point> wake;
  auto earliest = [&](Clock::time_point t) {
    if (!wake || t < *wake) wake = t;
  };
  if (dirty_) earliest(next_paint_);
  if (decoder_.Pending()) earliest(last_byte_ + Of(kEscTimeout));
  if (!pending_.empty()) earliest(now + Of(kKeyRetry));
  if (asking_protocol_) earliest(asked_ + Of(kProtocolAnswer));
  if (status_until_) earliest(*status_until_);
  if (const auto check = policy_.NextCheck()) earliest(*check);
  // Virtual time moves only as this loop moves it.
  if (manual() || o_.max_seconds) earliest(now + Of(manual() ? kFrame : Ms(100)));
  // The guest's main routine is ending: its final state comes in a moment.
  if (monitor_.guest_ending()) earliest(now + Of(kKeyRetry));
  return wake;
}

void Session::ReadSignals() {
  while (const int sig = console_.NextSignal()) {
    if (sig == SIGWINCH) {
      size_ = console_.Size();
      repainter_.Invalidate();
      dirty_ = true;
    } else {
      quit_ = true;
      quit_status_ = 128 + sig;
    }
  }
}

void Session::ReadInput(Clock::time_point now) {
  uint8_t buf[4096];
  const size_t n = input_.Read(buf);
  if (n == 0) return;
  last_byte_ = now;
  policy_.Changed(now);
  for (const InputEvent& e : decoder_.Feed(std::string_view(reinterpret_cast<const char*>(buf), n)))
    Handle(e);
}

int Session::Run() {
  size_ = console_.Size();
  console_.QueryKeyboardProtocol();
  asked_ = Clock::now();
  Boot();
  for (const std::string& s : scripts_) h_->Type(s);
  policy_.Changed(Clock::now());
  last_step_ = Clock::now();

  while (!quit_) {
    const pc::GuestState st = h_->state();
    if (st == pc::GuestState::Off || st == pc::GuestState::Faulted) break;
    Clock::time_point now = Clock::now();
    const std::optional<Clock::time_point> wake = NextWake(now);
    // Adding 1 after the cut to whole milliseconds rounds up: 4.3 ms waits 5, so the loop does not
    // wake just short of a deadline and spin. No deadline gives -1, which waits without limit.
    const int timeout = wake ? std::max(0, int(Ms(*wake - now).count()) + 1) : -1;

    pollfd fds[3] = {{input_.fd(), POLLIN, 0}, {console_.signal_fd(), POLLIN, 0},
                     {monitor_.fd(), POLLIN, 0}};
    poll(fds, 3, timeout);
    ++wakeups_;
    now = Clock::now();

    if (fds[1].revents & POLLIN) ReadSignals();
    // Readable is tested before hung up, so bytes that arrived before the terminal closed are
    // still read. The Esc timeout is tried only when neither holds, as new bytes may complete the
    // sequence.
    if (fds[0].revents & POLLIN) {
      ReadInput(now);
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      quit_ = true;  // the terminal went away
    } else if (decoder_.Pending() && Ms(now - last_byte_) >= kEscTimeout) {
      for (const InputEvent& e : decoder_.Timeout()) Handle(e);
    }
    if (asking_protocol_ && Ms(now - asked_) > kProtocolAnswer) asking_protocol_ = false;
    if (status_until_ && now >= *status_until_) {
      status_until_.reset();
      dirty_ = true;
    }
    if (quit_) break;

    FlushKeys();
    if (manual()) {
      const double step = Ms(now - last_step_).count() * (fast_ ? kFastFactor : 1);
      // The cap limits one pass to 1000 ms of virtual time: at x10, a host pause of 300 ms asks
      // for 3000 but advances 1000. As last_step_ moves on regardless, the rest is dropped and not
      // caught up.
      h_->AdvanceTime(std::min(step, 1000.0));
    }
    last_step_ = now;
    if ((fds[2].revents & POLLIN) || manual()) {
      view_ = monitor_.Take();
      policy_.Changed(now);
      dirty_ = true;
    }
    // If it is too early, dirty_ stays set and NextWake brings the loop back at next_paint_, so
    // several changes within a frame become one paint.
    if (dirty_ && now >= next_paint_) Paint(now);

    RunView rv;
    rv.state = h_->state();
    rv.virtual_ms = manual() ? pc::CyclesToMs(h_->machine().Now()) : view_.virtual_ms;
    rv.keys_pending = !pending_.empty() || view_.keys_pending;
    rv.keys_read = view_.keys_read;
    rv.menu_open = menu_.is_open();
    if (policy_.Over(rv, now)) break;
  }
  return Finish();
}

int Session::Finish() {
  pc::Machine& m = h_->machine();
  // The guest has a moment to stop; one that never reaches an interrupt
  // point is left behind with its last picture.
  int code = 0;
  // On a timeout the harness is not touched again, and the destructor releases it without
  // destroying it. The status is then the signal's, 0 after another quit, or the fault status when
  // the run policy ended the session.
  if (!m.TryWithBaton([&] { code = LastExitCode(h_->pc()); }, kStopGrace)) {
    abandoned_ = true;
    err_report_ = "dospc: the PC did not stop (a program in it runs without a pause); ended it\n";
    if (quit_status_ >= 0) return quit_status_;
    return quit_ ? 0 : RunPolicy::kFaultStatus;  // powered off from the menu, or the run's end
  }
  const bool faulted = m.state() == pc::GuestState::Faulted;
  const std::string report = m.fault();
  std::ostringstream notes;
  const bool written = WriteScreenFiles(o_, h_->pc(), notes);
  h_->PowerOff();
  err_report_ = notes.str();
  const int status = RunPolicy::ExitStatus(faulted, report, code, written, err_report_);
  // A signal's status replaces the guest's, but not a fault's.
  if (!faulted && quit_status_ >= 0) return quit_status_;
  return status;
}

}  // namespace frontend
