// dospc against a terminal played by the test through a pseudo-terminal:
// the kitty keyboard protocol is switched on only when the terminal answers
// the query for it, its key events (press and release, left and right
// modifiers) reach the PC, and it is switched off again on the way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

class PtyRun {
 public:
  explicit PtyRun(const std::string& program, const std::string& arg) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool started() const { return pid_ > 0; }

  // Reads the program's output until `text` appears after `from` (or it ends).
// The screen arrives as the front end draws it: changed cells only, so a
// test looks for each change after the output of the one before.
  bool ReadUntil(const std::string& text, size_t from = 0, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (out_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= until) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return out_.find(text, from) != std::string::npos;
      out_.append(buf, size_t(n));
    }
    return true;
  }
  void Write(const std::string& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }
  // Reads what the program writes until it closes the terminal (at most
  // `seconds`), then waits for it to end: its exit status, or -1.
  int Wait(double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;  // the program has gone (EIO on the master side)
      out_.append(buf, size_t(n));
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& out() const { return out_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string out_;
};

constexpr char kQuery[] = "\x1b[?u\x1b[c";
constexpr char kKittyOn[] = "\x1b[>11u";
constexpr char kKittyOff[] = "\x1b[<u";

TEST(DospcOnAPty, KittyProtocolOnlyAfterTheTerminalAnswersAndOffAtTheEnd) {
  PtyRun run(DOSPC_PROBE, "keys");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil(kQuery)) << run.out();
  run.Write("\x1b[?0u\x1b[?62;22c");  // "I have it (no flags set yet)", then the attributes
  ASSERT_TRUE(run.ReadUntil(kKittyOn)) << run.out();

  // Left Shift down, a down and up, Left Shift up: Shift+A. Then Right Alt
  // with x, released in the other order.
  size_t mark = run.out().size();
  run.Write("\x1b[57441;2u\x1b[97;2u\x1b[97;2:3u\x1b[57441;1:3u");
  ASSERT_TRUE(run.ReadUntil("1E41", mark)) << run.out().substr(mark);
  mark = run.out().size();
  run.Write("\x1b[57449;3u\x1b[120;3u\x1b[57449;1:3u\x1b[120;1:3u");
  ASSERT_TRUE(run.ReadUntil("2D00", mark)) << run.out().substr(mark);  // Alt+X

  // The machine key and P for power off, as kitty reports them.
  run.Write("\x1b[57442;5u\x1b[93;5u\x1b[93;5:3u\x1b[57442;1:3u\x1b[112u\x1b[112;1:3u");
  EXPECT_EQ(run.Wait(), 0);
  const size_t off = run.out().rfind(kKittyOff);
  ASSERT_NE(off, std::string::npos) << "the protocol was left on";
  EXPECT_NE(run.out().find("\x1b[?1049l", off), std::string::npos);
}

TEST(DospcOnAPty, LegacyTerminalNeverGetsTheProtocol) {
  PtyRun run(DOSPC_PROBE, "keys");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil(kQuery)) << run.out();
  run.Write("\x1b[?62;22c");  // only the device attributes: no keyboard protocol
  run.Write("a");
  ASSERT_TRUE(run.ReadUntil("1E61")) << run.out();
  const size_t mark = run.out().size();
  run.Write("\x1b[1;2P");  // Shift+F1
  ASSERT_TRUE(run.ReadUntil("5400", mark)) << run.out().substr(mark);
  run.Write("\x1dp");
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(run.out().find(kKittyOn), std::string::npos);
  EXPECT_EQ(run.out().find(kKittyOff), std::string::npos);
}

}  // namespace
