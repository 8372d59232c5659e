// The harness: a person at the PC's keyboard, for tests and headless runs.
//
//   Harness h(config);
//   h.Boot(main);                       // boots, runs the guest until idle
//   ASSERT_TRUE(h.Type("dir<Enter>")) << h.error();
//   EXPECT_EQ(h.Row(0), "...");         // screen text, attributes, cursor
//
// Type schedules every key change of a script (see key_script.h) as an input
// event on the machine's clock, key_gap_ms apart, and runs the guest until
// it is idle again: a guest waiting for input is not idle while typed keys
// are still on their way. In manual clock mode every run of the same script
// is identical. In real-time mode Type only schedules (the guest runs on
// its own), and reads of the screen take the baton.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/harness/key_script.h"
#include "pc/harness/screen_capture.h"
#include "pc/pc.h"

namespace pc {

class Kbc;

class Harness {
 public:
  explicit Harness(PcConfig config = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Pc& pc() { return pc_; }
  Machine& machine() { return pc_.machine(); }
  Memory& mem() { return pc_.mem(); }

  // Time between two key changes of a script (a key's make and break, a
  // modifier and the key it is held around).
  double key_gap_ms = 10;

  // Boots the PC with `main` as the guest (by default DOS's command
  // interpreter) and runs it until idle (manual clock).
  GuestState Boot(std::function<void(Machine&)> main = {});
  // Types a key script. False, typing nothing, when the script has an
  // unknown key name (error() says which and where) or the PC is off.
  bool Type(std::string_view script);
  // One key change, after whatever is already being typed.
  void KeyChange(PhysicalKey key, bool pressed);
  GuestState RunUntilIdle(double budget_ms = 600000.0);
  GuestState AdvanceTime(double ms);
  void PowerOff();
  GuestState state() { return pc_.machine().state(); }
  const std::string& error() const { return error_; }
  const std::string& fault() { return pc_.machine().fault(); }

  // ---- The screen ------------------------------------------------------------
  ScreenGeometry Geometry();
  int Columns() { return Geometry().columns; }
  int Rows() { return Geometry().rows; }
  // Row `row` (0-based) as UTF-8, full width.
  std::string Row(int row);
  // Every row with trailing spaces removed, joined by '\n'.
  std::string Text();
  uint8_t Char(int row, int column);
  uint8_t Attribute(int row, int column);
  std::vector<uint8_t> Attributes(int row);
  CursorState Cursor();

  // ---- The BIOS ----------------------------------------------------------------
  // The words in the BIOS keyboard buffer, head first.
  std::vector<KeyCode> BufferedKeys();
  uint32_t Ticks();  // 0040:006C

 private:
  template <class F>
  auto Read(F f) {
    decltype(f()) v{};
    pc_.machine().WithBaton([&] { v = f(); });
    return v;
  }
  void Schedule(const std::vector<ScriptEvent>& events);
  // Real-time mode: the host's time since boot, as the guest will see it
  // (the guest's own clock stands still while it sleeps).
  Cycles HostNow() const;

  Pc pc_;
  Kbc* kbc_ = nullptr;
  Cycles next_key_at_ = 0;  // when the next key change may come
  std::chrono::steady_clock::time_point booted_at_{};
  std::string error_;
};

}  // namespace pc
