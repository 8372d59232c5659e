/*
 * Types key changes into a running PC and reads its screen and BIOS data back. Type, KeyChange and
 * QueueKeyChange all end in Enqueue, which adds a reader to one queue and schedules a pump if none
 * is pending. Pump, run as a scheduler event, takes events through PeekNext, hands key changes to
 * the keyboard controller and schedules itself again while something remains. The queue, next_ and
 * next_key_at_ are shared with that event, so they are touched with the baton held. The screen
 * methods read guest memory through Read, which takes the baton too.
 */
#include "pc/harness/harness.h"

#include <algorithm>

#include "pc/abi/bda.h"
#include "pc/bios/keyboard_buffer.h"
#include "pc/devices/kbc.h"

namespace pc {

Harness::Harness(PcConfig config) : pc_(std::move(config)), kbc_(pc_.Find<Kbc>()) {}

// Members declared after pc_, such as the queue Pump reads, are destroyed before it, so the
// machine is powered off first.
Harness::~Harness() { PowerOff(); }

GuestState Harness::Boot(std::function<void(Machine&)> main) {
  booted_at_ = std::chrono::steady_clock::now();
  pc_.Boot(std::move(main));
  if (pc_.config().clock != ClockMode::Manual) return state();
  return RunUntilIdle();
}

namespace {

// Room kept free in the BIOS buffer for what one key change may add.
constexpr int kBufferWordsSpare = 4;
// How soon a key that found the keyboard full tries again, and how long it
// waits at most: a program that never reads its keys gets them anyway (and
// loses what does not fit), as from a person who keeps typing.
constexpr double kRoomRetryMs = 5;
constexpr double kRoomPatienceMs = 5000;

}  // namespace

bool KeyboardHasRoom(Pc& pc) {
  const Kbc* kbc = pc.Find<Kbc>();
  if (!kbc) return true;  // nothing to overrun
  // What the controller still holds is not yet counted in the BIOS buffer, so it must be empty
  // before the count below means anything.
  if (kbc->queued() > 0 || kbc->output_full()) return false;
  const KeyboardBuffer buffer(pc.mem());
  const int slots = buffer.Capacity();
  // With 15 slots a count of 10 passes and 11 does not.
  return slots == 0 || buffer.Count() < slots - kBufferWordsSpare;
}

bool KeyboardDrained(Pc& pc) {
  const Kbc* kbc = pc.Find<Kbc>();
  if (kbc && (kbc->queued() > 0 || kbc->output_full())) return false;
  return KeyboardBuffer(pc.mem()).Empty();
}

bool Harness::Type(std::string_view script) {
  error_ = CheckKeyScript(script);
  if (!error_.empty()) return false;
  const GuestState s = state();
  if (s == GuestState::Off || s == GuestState::Faulted || !kbc_) {
    error_ = !kbc_ ? "this PC has no keyboard" : "the PC is not running";
    return false;
  }
  // The reader gets its own copy of the text, since in real-time mode it is read after Type has
  // returned.
  pc_.machine().WithBaton([&] { Enqueue(ScriptReader(std::string(script))); });
  if (pc_.config().clock == ClockMode::Manual) RunUntilIdle(type_budget_ms);
  return true;
}

void Harness::KeyChange(PhysicalKey key, bool pressed) {
  pc_.machine().WithBaton([&] { QueueKeyChange(key, pressed); });
}

void Harness::QueueKeyChange(PhysicalKey key, bool pressed) {
  if (!kbc_) return;
  Enqueue(ScriptReader::Of(
      {ScriptEvent{pressed ? ScriptEvent::Kind::Press : ScriptEvent::Kind::Release, key, 0}}));
}

bool Harness::KeysPending() {
  return Read([&] { return KeysQueued(); });
}

void Harness::Enqueue(ScriptReader reader) {
  queue_.push_back(std::move(reader));
  // The latest of three times: next_key_at_ keeps the gap to the last key of an earlier script,
  // and HostNow is 0 outside real-time mode, so it then has no effect.
  if (!pump_scheduled_) SchedulePump(std::max({pc_.machine().Now(), HostNow(), next_key_at_}));
}

void Harness::SchedulePump(Cycles at) {
  pump_scheduled_ = true;
  // An input event: a guest waiting for keys is not idle while more come.
  pc_.machine().scheduler().At(at, [this] { Pump(); }, /*input=*/true);
}

// Leaves the event in next_ until Pump clears it, so calling this twice loses nothing. Readers
// that have run out are dropped on the way.
bool Harness::PeekNext() {
  while (!next_) {
    if (queue_.empty()) return false;
    ScriptEvent e;
    if (queue_.front().Next(e)) {
      next_ = e;
    } else {
      queue_.pop_front();
    }
  }
  return true;
}

void Harness::Pump() {
  pump_scheduled_ = false;
  const Cycles now = pc_.machine().Now();
  while (PeekNext()) {
    const ScriptEvent e = *next_;
    if (e.kind == ScriptEvent::Kind::Wait) {
      next_.reset();
      // Waits add up: after a key at 100 ms with a gap of 10, a wait of 50 puts the next key at
      // 160.
      next_key_at_ = std::max(next_key_at_, now) + MsToCycles(e.ms);
      // A pause at the end: the guest runs on until it is over.
      if (!PeekNext()) SchedulePump(next_key_at_);
      continue;
    }
    if (now < next_key_at_) return SchedulePump(next_key_at_);
    if (wait_for_room && !KeyboardHasRoom(pc_)) {
      if (!room_wait_since_) room_wait_since_ = now;
      if (now - *room_wait_since_ < MsToCycles(kRoomPatienceMs))
        return SchedulePump(now + MsToCycles(kRoomRetryMs));
    }
    // Each key change gets its own full patience, so the waiting time starts afresh.
    room_wait_since_.reset();
    next_.reset();
    kbc_->KeyEvent(e.key, e.kind == ScriptEvent::Kind::Press);
    next_key_at_ = now + MsToCycles(key_gap_ms);
  }
}

Cycles Harness::HostNow() const {
  // Only a boot through Boot() tells when the guest's clock started.
  if (pc_.config().clock != ClockMode::RealTime || booted_at_ == decltype(booted_at_){}) return 0;
  const auto elapsed = std::chrono::steady_clock::now() - booted_at_;
  return Cycles(std::chrono::duration<double>(elapsed).count() * double(kTimerHz));
}

GuestState Harness::RunUntilIdle(double budget_ms) {
  return pc_.machine().RunUntilIdle(budget_ms);
}

GuestState Harness::AdvanceTime(double ms) { return pc_.machine().AdvanceTime(ms); }

void Harness::PowerOff() { pc_.machine().PowerOff(); }

ScreenGeometry Harness::Geometry() {
  return Read([&] { return ReadGeometry(pc_.mem(), pc_.config().adapter); });
}

std::string Harness::Row(int row) {
  return Read([&] { return RowText(pc_.mem(), ReadGeometry(pc_.mem(), pc_.config().adapter), row); });
}

std::string Harness::Text() {
  return Read([&] {
    const ScreenGeometry g = ReadGeometry(pc_.mem(), pc_.config().adapter);
    std::string out;
    for (int r = 0; r < g.rows; ++r) {
      std::string line = RowText(pc_.mem(), g, r);
      // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
      // erased.
      line.erase(line.find_last_not_of(' ') + 1);
      if (r > 0) out += '\n';
      out += line;
    }
    return out;
  });
}

uint8_t Harness::Char(int row, int column) {
  return Read([&] {
    return CellChar(pc_.mem(), ReadGeometry(pc_.mem(), pc_.config().adapter), row, column);
  });
}

uint8_t Harness::Attribute(int row, int column) {
  return Read([&] {
    return CellAttribute(pc_.mem(), ReadGeometry(pc_.mem(), pc_.config().adapter), row, column);
  });
}

std::vector<uint8_t> Harness::Attributes(int row) {
  return Read([&] {
    return RowAttributes(pc_.mem(), ReadGeometry(pc_.mem(), pc_.config().adapter), row);
  });
}

CursorState Harness::Cursor() {
  return Read([&] { return ReadCursor(pc_.mem()); });
}

std::vector<KeyCode> Harness::BufferedKeys() {
  return Read([&] { return KeyboardBuffer(pc_.mem()).Contents(); });
}

uint32_t Harness::Ticks() {
  return Read([&] { return pc_.mem().Read32(bda::At(bda::kTickCount)); });
}

}  // namespace pc
