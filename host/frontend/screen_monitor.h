// The front end's monitor on the PC's side: a scheduler event that looks at
// the screen 60 times a virtual second (on the guest thread, as a monitor
// follows the adapter) and wakes the host only when the picture or the
// keyboard's state has changed. A PC that waits for a key therefore costs
// the host thread nothing: it sleeps in poll() until a change, a key or a
// signal. What it saw is kept for the host to take without the baton, so a
// program that never reaches an interrupt point leaves its last picture.
#pragma once

#include <atomic>
#include <mutex>

#include "host/frontend/frame.h"
#include "pc/harness/harness.h"

namespace frontend {

// What the monitor saw last.
struct MonitorView {
  Frame frame;
  double virtual_ms = 0;
  bool keys_pending = false;  // typed keys still on their way (the harness's queue)
  bool keys_read = true;      // nothing left in the keyboard controller or BIOS buffer
};

class ScreenMonitor {
 public:
  ScreenMonitor();
  ~ScreenMonitor();
  ScreenMonitor(const ScreenMonitor&) = delete;
  ScreenMonitor& operator=(const ScreenMonitor&) = delete;

  // Readable when something new was seen.
  int fd() const { return pipe_[0]; }
  // Starts watching `h`'s PC, with one look at once (call with the baton
  // held or before the guest runs). Watching a new PC forgets the old one,
  // whose events die with it.
  void Watch(pc::Harness& h);
  // The newest view; clears fd()'s readiness.
  MonitorView Take();
  // The guest's main routine is ending (returned or unwinding): wakes the
  // host, which then watches for the machine's final state.
  void GuestEnding();
  bool guest_ending() const { return ending_; }

 private:
  void Look(pc::Harness& h, uint64_t generation);

  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  MonitorView seen_;
  bool signalled_ = false;
  std::atomic<bool> ending_{false};
  uint64_t generation_ = 0;  // of the PC watched; older events do nothing
};

}  // namespace frontend
