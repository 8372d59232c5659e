/*
 * Switches a terminal to raw input and the alternate screen, and puts it back on a normal end, on
 * a quit signal whose grace time runs out, and on a crash. Open fills g_term, installs the
 * handlers and then sets active; RestoreFromSignal acts while that flag is set and clears it
 * first, so a later call does nothing. Signals reach the main loop as bytes in a pipe:
 * OnQuitSignal writes them and NextSignal reads them.
 */
#include "host/frontend/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/frontend/clipboard.h"

namespace frontend {

namespace {

// What a signal handler needs to put the terminal back. A signal handler
// can reach nothing but process-wide state, and the controlling terminal
// is itself one per process: this is the only such state of the front end,
// and Open refuses a second Terminal while it is taken.
struct SignalState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t kitty = 0;
  int out_fd = -1;
  int in_fd = -1;
  int pipe_read = -1;
  int pipe_write = -1;
  volatile sig_atomic_t quit_signal = 0;  // the first signal that asked to end
  struct termios saved {};
};
SignalState g_term;

constexpr char kEnter[] = "\x1b[?1049h\x1b[?2004h\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?2004l\x1b[?1049l";
constexpr char kKittyOff[] = "\x1b[<u";

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
// After a signal that ends dospc, the main loop has this long to end it in
// order; past that (the host stuck on something) the alarm's handler gives
// the terminal back and ends the process itself.
constexpr unsigned kQuitGraceSeconds = 3;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Goes on after a short or interrupted write; on other errors the rest is dropped without a
// report.
void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= size_t(w);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreFromSignal() {
  if (!g_term.active) return;
  g_term.active = 0;
  if (g_term.kitty) WriteAll(g_term.out_fd, kKittyOff, sizeof kKittyOff - 1);
  WriteAll(g_term.out_fd, kLeave, sizeof kLeave - 1);
  tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.saved);
}

// Passes the number on and leaves the work to the main loop, as little may be done inside a
// handler. errno is kept for the code it interrupted. The first quitting signal starts the
// 3-second alarm; later ones do not extend it, and a resize does not start it.
void OnQuitSignal(int sig) {
  const int saved_errno = errno;
  const unsigned char b = uint8_t(sig);
  if (g_term.pipe_write >= 0) (void)!::write(g_term.pipe_write, &b, 1);
  if (sig != SIGWINCH && !g_term.quit_signal) {
    g_term.quit_signal = sig;
    alarm(kQuitGraceSeconds);
  }
  errno = saved_errno;
}

void OnQuitTimeout(int) {
  RestoreFromSignal();
  _exit(128 + g_term.quit_signal);
}

void OnCrashSignal(int sig) {
  RestoreFromSignal();
  // With the default action back, the same signal ends the process as an unhandled crash would.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

bool CanAddressCursor(std::string_view term) {
  return !term.empty() && term != "dumb" && term != "unknown";
}

std::unique_ptr<Terminal> Terminal::Open(int in_fd, int out_fd, std::string& error) {
  if (g_term.active) {
    error = "the terminal is already in use";
    return nullptr;
  }
  if (!isatty(in_fd) || !isatty(out_fd)) {
    error = "standard input and output are not a terminal (use --headless)";
    return nullptr;
  }
  struct termios saved {};
  if (tcgetattr(in_fd, &saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // Non-blocking at both ends: the handler must not hang on a full pipe, and NextSignal must
  // return 0 on an empty one to end the caller's drain loop. Close-on-exec keeps the pipe out of
  // programs started later.
  for (int fd : fds) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);

  g_term.saved = saved;
  g_term.in_fd = in_fd;
  g_term.out_fd = out_fd;
  g_term.pipe_read = fds[0];
  g_term.pipe_write = fds[1];
  g_term.kitty = 0;

  struct sigaction quit {};
  quit.sa_handler = OnQuitSignal;
  sigemptyset(&quit.sa_mask);
  for (int s : kQuitSignals) sigaction(s, &quit, nullptr);
  g_term.quit_signal = 0;
  struct sigaction timeout {};
  timeout.sa_handler = OnQuitTimeout;
  sigemptyset(&timeout.sa_mask);
  sigaction(SIGALRM, &timeout, nullptr);
  struct sigaction crash {};
  crash.sa_handler = OnCrashSignal;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = int(SA_RESETHAND);
  for (int s : kCrashSignals) sigaction(s, &crash, nullptr);

  struct termios raw = saved;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  // Without ISIG, Ctrl+C arrives as byte 3 and not as SIGINT, so it can go to the PC; without
  // ICANON, bytes come at once and not by line.
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd, TCSAFLUSH, &raw);
  g_term.active = 1;

  std::unique_ptr<Terminal> t(new Terminal(in_fd, out_fd));
  t->Write(kEnter);
  return t;
}

Terminal::~Terminal() { Restore(); }

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  // The order matters: the alarm is cancelled before it can end the process, the terminal is put
  // back while the other handlers are still in place, and the pipe is closed after they are gone,
  // so none writes to a closed descriptor.
  alarm(0);
  signal(SIGALRM, SIG_DFL);
  RestoreFromSignal();
  for (int s : kQuitSignals) signal(s, SIG_DFL);
  for (int s : kCrashSignals) signal(s, SIG_DFL);
  ::close(g_term.pipe_read);
  ::close(g_term.pipe_write);
  g_term.pipe_read = g_term.pipe_write = -1;
}

size_t Terminal::Read(std::span<uint8_t> buf) {
  const ssize_t n = ::read(in_fd_, buf.data(), buf.size());
  return n > 0 ? size_t(n) : 0;
}

ConsoleSize Terminal::Size() const {
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {};
  return {ws.ws_col, ws.ws_row};
}

void Terminal::Write(std::string_view bytes) { WriteAll(out_fd_, bytes.data(), bytes.size()); }

int Terminal::signal_fd() const { return g_term.pipe_read; }

int Terminal::NextSignal() {
  unsigned char b = 0;
  return ::read(g_term.pipe_read, &b, 1) == 1 ? int(b) : 0;
}

void Terminal::SetClipboard(std::string_view utf8) { Write(ClipboardSequence(utf8)); }

// A terminal that does not know the first request still answers the second, for device attributes,
// so the session learns without the full wait that the protocol is missing.
void Terminal::QueryKeyboardProtocol() { Write("\x1b[?u\x1b[c"); }

void Terminal::EnableKittyKeyboard() {
  Write("\x1b[>11u");
  // Makes the restore send kKittyOff as well.
  g_term.kitty = 1;
}

}  // namespace frontend
