// The interactive session through its seams: bytes in through a pipe, the
// picture out on a recording display, a console of a chosen size. A guest
// of the test's own types what it reads at the bottom of the PC's screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "host/frontend/recording_display.h"
#include "host/frontend/screen_files.h"
#include "host/frontend/session.h"
#include "pc/harness/guests.h"

namespace frontend {
namespace {

// Input from a pipe the test writes to.
class PipeInput final : public InputSource {
 public:
  PipeInput() {
    if (pipe(fds_) == 0) fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
  }
  ~PipeInput() override {
    for (int fd : fds_) close(fd);
  }
  int fd() const override { return fds_[0]; }
  size_t Read(std::span<uint8_t> buf) override {
    const ssize_t n = read(fds_[0], buf.data(), buf.size());
    return n > 0 ? size_t(n) : 0;
  }
  void Type(const std::string& bytes) { (void)!write(fds_[1], bytes.data(), bytes.size()); }

 private:
  int fds_[2] = {-1, -1};
};

// A display that also keeps the text of every frame it was asked to show.
class HistoryDisplay final : public Display {
 public:
  void Reset(int cols, int rows, const TextStyle& style) override { grid.Reset(cols, rows, style); }
  void WriteRun(int row, int col, std::span<const Cell> cells) override { grid.WriteRun(row, col, cells); }
  void SetCaret(const Caret& caret) override { grid.SetCaret(caret); }
  void Flush() override {
    grid.Flush();
    shown.push_back(ScreenText(grid.grid));
  }
  RecordingDisplay grid;
  std::vector<std::string> shown;
};

// The guest: the cursor to the PC's bottom row (row 24), then every key's
// character written there by the BIOS's teletype output.
std::function<void(pc::Machine&)> BottomRowTypist(pc::Pc&) {
  return [](pc::Machine& m) {
    pc::Regs r = pc::GuestRegs();
    pc::Machine::Context c(m, r);
    m.Sti();
    pc::Regs q = r;
    q.ax = 0x0200;
    q.dx = 0x1800;  // row 24, column 0
    q.bx = 0;
    m.Int(0x10, q);
    for (;;) {
      q = r;
      q.ax = 0x0000;
      m.Int(0x16, q);
      const uint8_t ch = q.al();
      q = r;
      q.ax = uint16_t(0x0E00 | ch);
      q.bx = 0x0007;
      m.Int(0x10, q);
    }
  };
}

std::string Row(const Frame& f, int row) {
  std::string s;
  for (int c = 0; c < f.cols; ++c) s += char(f.at(row, c).ch);
  return s;
}

std::string Padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

Options RealClock(std::vector<std::string> args) {
  ParseResult p = ParseOptions(args);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.options;
}

// A session with the bottom-row typist on a console of a given size, and
// keys typed into its input from another thread while it runs.
struct TypedSession {
  TypedSession(Display& display, ConsoleSize size, std::vector<std::string> args = {})
      : options(RealClock(std::move(args))),
        console(size),
        session(options, display, input, console, BottomRowTypist) {}
  // Runs the session while each piece of `pieces` is typed after `gap`; its exit status.
  int RunTyping(const std::vector<std::string>& pieces, std::chrono::milliseconds gap) {
    std::thread typist([&] {
      for (const std::string& piece : pieces) {
        std::this_thread::sleep_for(gap);
        input.Type(piece);
      }
    });
    const int status = session.Run();
    typist.join();
    return status;
  }

  const Options options;
  PipeInput input;
  FixedConsole console;
  Session session;
};

TEST(Session, ASmallTerminalShowsTypedTextOnThePcsBottomRow) {
  HistoryDisplay display;
  TypedSession t(display, {60, 20}, {"--until-idle"});
  t.session.AddScript("hello");
  ASSERT_EQ(t.session.Run(), 0) << t.session.messages();

  const Frame& g = display.grid.grid;
  ASSERT_EQ(g.cols, 60);
  ASSERT_EQ(g.rows, 20);
  // 19 of the PC's 25 rows, the caret's row last; the hint on the 20th.
  EXPECT_EQ(Row(g, 18), Padded("hello", 60));
  EXPECT_EQ(Row(g, 19),
            Padded("terminal smaller: rows 7-25, cols 1-60 of 80x25", 60));
  EXPECT_EQ(g.at(18, 0).attr, 0x07);
  EXPECT_EQ(g.at(19, 0).attr, 0x70);
  EXPECT_EQ(g.caret.row, 18);
  EXPECT_EQ(g.caret.col, 5);
}

TEST(Session, TheMenuIsDrawnInsideASmallTerminalAndPowersOff) {
  HistoryDisplay display;
  TypedSession t(display, {40, 12});
  EXPECT_EQ(t.RunTyping({"\x1d", "p"}, std::chrono::milliseconds(200)), 0) << t.session.messages();  // Ctrl+], P
  bool menu_seen = false;
  for (const std::string& text : display.shown) {
    if (text.find("power off") == std::string::npos) continue;
    menu_seen = true;
    EXPECT_NE(text.find("back to the PC"), std::string::npos) << text;
  }
  EXPECT_TRUE(menu_seen);
  EXPECT_EQ(display.grid.grid.cols, 40);
  EXPECT_EQ(display.grid.grid.rows, 12);
}

// Every choice of the menu says on the bottom row what it did, the keys
// it sends to the PC included.
TEST(Session, EveryMenuChoiceSaysWhatItDid) {
  HistoryDisplay display;
  TypedSession t(display, {80, 25});
  std::vector<std::string> keys;
  for (const char* choice : {"n", "c", "s", "b", "]", "p"}) {
    keys.emplace_back("\x1d");  // Ctrl+]
    keys.emplace_back(choice);
  }
  EXPECT_EQ(t.RunTyping(keys, std::chrono::milliseconds(150)), 0) << t.session.messages();
  for (const char* said : {"Num Lock pressed", "Caps Lock pressed", "Scroll Lock pressed",
                           "Ctrl+Break sent to the PC", "Ctrl+] sent to the PC"}) {
    bool seen = false;
    for (const std::string& text : display.shown) {
      const size_t last_row = text.rfind('\n', text.size() - 2);
      if (text.find(said, last_row == std::string::npos ? 0 : last_row) != std::string::npos) seen = true;
    }
    EXPECT_TRUE(seen) << said;
  }
}

// A PC waiting for a key does not wake the host: over a second and a half
// of waiting, the host thread wakes only for the start (the first pictures,
// the end of the keyboard protocol's question) and for the keys at the end.
TEST(Session, AnIdlePcDoesNotWakeTheHost) {
  RecordingDisplay display;
  TypedSession t(display, {80, 25});
  EXPECT_EQ(t.RunTyping({"\x1dp"}, std::chrono::milliseconds(1500)), 0) << t.session.messages();
  EXPECT_LE(t.session.wakeups(), 10);
  std::cout << "wake-ups: " << t.session.wakeups() << "\n";
}

}  // namespace
}  // namespace frontend
