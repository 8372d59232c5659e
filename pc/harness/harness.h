// The harness: a person at the PC's keyboard, for tests and headless runs.
//
//   Harness h(config);
//   h.Boot(main);                       // boots, runs the guest until idle
//   ASSERT_TRUE(h.Type("dir<Enter>")) << h.error();
//   EXPECT_EQ(h.Row(0), "...");         // screen text, attributes, cursor
//
// Type queues a key script (see key_script.h) and runs the guest until it
// is idle again. The script's key changes go to the keyboard one by one on
// the machine's clock, key_gap_ms apart, each only once the keyboard has
// room for it (as a person types no faster than the program reads); they
// are read from the script as they go, so a long script costs only its
// text. A guest waiting for input is not idle while typed keys are still
// on their way. In manual clock mode every run of the same script is
// identical. In real-time mode Type only queues (the guest runs on its
// own), and reads of the screen take the baton.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/abi/key_script.h"
#include "pc/harness/screen_capture.h"
#include "pc/pc.h"

namespace pc {

class Kbc;

// Whether the PC can take another key change without losing it: the
// keyboard controller has sent everything it holds and the BIOS buffer has
// room for a few more words. Call while the guest does not run.
bool KeyboardHasRoom(Pc& pc);
// Whether every key change so far has been read: nothing is left in the
// keyboard controller or the BIOS buffer. Call while the guest does not run.
bool KeyboardDrained(Pc& pc);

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
  // Manual mode: the most virtual time Type lets pass (a program that never
  // waits, such as one polling in a loop of its own, runs this long).
  double type_budget_ms = 600000.0;
  // Whether a key change waits until the keyboard has room for it (for up
  // to 5 s of virtual time; off: keys arrive on time whatever the program
  // does, and may overrun its buffer).
  bool wait_for_room = true;

  // Boots the PC with `main` as the guest (by default DOS's command
  // interpreter) and runs it until idle (manual clock).
  GuestState Boot(std::function<void(Machine&)> main = {});
  // Types a key script. False, typing nothing, when the script has an
  // unknown key name (error() says which and where) or the PC is off.
  bool Type(std::string_view script);
  // One key change, after whatever is already being typed.
  void KeyChange(PhysicalKey key, bool pressed);
  // The same with the baton held (inside WithBaton, or a scheduler event).
  void QueueKeyChange(PhysicalKey key, bool pressed);
  // Whether typed key changes are still on their way to the keyboard.
  bool KeysPending();
  bool KeysQueued() const { return next_.has_value() || !queue_.empty(); }  // baton held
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
  // Queues a script and makes sure the pump will run (baton held).
  void Enqueue(ScriptReader reader);
  // The scheduler event that hands the next key changes to the keyboard.
  void Pump();
  void SchedulePump(Cycles at);
  // The next key change or wait of the queue, left in next_.
  bool PeekNext();
  // Real-time mode: the host's time since boot, as the guest will see it
  // (the guest's own clock stands still while it sleeps).
  Cycles HostNow() const;

  Pc pc_;
  Kbc* kbc_ = nullptr;
  Cycles next_key_at_ = 0;  // when the next key change may come
  std::deque<ScriptReader> queue_;     // what is still to be typed
  std::optional<ScriptEvent> next_;    // taken from the queue, not sent yet
  bool pump_scheduled_ = false;
  std::optional<Cycles> room_wait_since_;  // the next key has waited for room since
  std::chrono::steady_clock::time_point booted_at_{};
  std::string error_;
};

}  // namespace pc
