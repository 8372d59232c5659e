/*
 * Passes views of the guest's screen to the host thread through a mutex and a pipe. Look runs as a
 * scheduler event that books its own successor, stores what it saw in seen_ and writes a byte on a
 * change; Take empties the pipe and copies the view.
 */
#include "host/frontend/screen_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/frontend/screen_reader.h"

namespace frontend {

namespace {

constexpr double kLooksPerSecond = 60;

}  // namespace

ScreenMonitor::ScreenMonitor() {
  if (pipe(pipe_) == 0) {
    for (int fd : pipe_) {
      // Non-blocking, so that Take's read loop ends on an empty pipe and a write to a full one
      // cannot stall the guest.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
}

ScreenMonitor::~ScreenMonitor() {
  for (int fd : pipe_)
    if (fd >= 0) ::close(fd);
}

void ScreenMonitor::GuestEnding() {
  // Set before the byte is written, so a host woken by it finds guest_ending() true.
  ending_ = true;
  const char b = 1;
  (void)!::write(pipe_[1], &b, 1);
}

void ScreenMonitor::Watch(pc::Harness& h) {
  ending_ = false;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock ends with this block because Look takes the same mutex.
    generation = ++generation_;
  }
  Look(h, generation);
}

void ScreenMonitor::Look(pc::Harness& h, uint64_t generation) {
  MonitorView v;
  v.frame = ReadFrame(h.pc());
  pc::Machine& m = h.machine();
  v.virtual_ms = pc::CyclesToMs(m.Now());
  v.keys_pending = h.KeysQueued();
  v.keys_read = pc::KeyboardDrained(h.pc());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returning here also books no further look, which ends the old chain of events.
    if (generation != generation_) return;
    const bool changed = v.frame.cells != seen_.frame.cells || !(v.frame.caret == seen_.frame.caret) ||
                         !(v.frame.style == seen_.frame.style) || v.frame.cols != seen_.frame.cols ||
                         v.keys_pending != seen_.keys_pending || v.keys_read != seen_.keys_read;
    const bool first = seen_.frame.cols != v.frame.cols || seen_.frame.rows != v.frame.rows;
    seen_ = std::move(v);
    // One unread byte is enough, so later changes add none until Take clears signalled_.
    if ((changed || first) && !signalled_) {
      const char b = 1;
      signalled_ = ::write(pipe_[1], &b, 1) == 1;
    }
  }
  // At a higher speed a virtual second passes sooner: the monitor keeps to
  // its looks per host second.
  const double speed = m.clock_mode() == pc::ClockMode::RealTime ? m.speed() : 1.0;
  const pc::Cycles period = pc::Cycles(double(pc::kTimerHz) * speed / kLooksPerSecond);
  m.scheduler().At(m.Now() + period, [this, &h, generation] { Look(h, generation); });
}

MonitorView ScreenMonitor::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  char buf[16];
  while (::read(pipe_[0], buf, sizeof buf) > 0) {
  }
  signalled_ = false;
  return seen_;
}

}  // namespace frontend
