#include "pc/harness/harness.h"

#include <algorithm>

#include "pc/bios/bda.h"
#include "pc/bios/keyboard_buffer.h"
#include "pc/devices/kbc.h"

namespace pc {

Harness::Harness(PcConfig config) : pc_(std::move(config)), kbc_(pc_.Find<Kbc>()) {}

Harness::~Harness() { PowerOff(); }

GuestState Harness::Boot(std::function<void(Machine&)> main) {
  booted_at_ = std::chrono::steady_clock::now();
  pc_.Boot(std::move(main));
  if (pc_.config().clock != ClockMode::Manual) return state();
  return RunUntilIdle();
}

bool Harness::Type(std::string_view script) {
  error_.clear();
  ParsedScript parsed = ParseKeyScript(script);
  if (!parsed.ok) {
    error_ = parsed.error;
    return false;
  }
  const GuestState s = state();
  if (s == GuestState::Off || s == GuestState::Faulted || !kbc_) {
    error_ = !kbc_ ? "this PC has no keyboard" : "the PC is not running";
    return false;
  }
  pc_.machine().WithBaton([&] { Schedule(parsed.events); });
  if (pc_.config().clock == ClockMode::Manual) RunUntilIdle();
  return true;
}

void Harness::KeyChange(PhysicalKey key, bool pressed) {
  pc_.machine().WithBaton([&] {
    Schedule({ScriptEvent{pressed ? ScriptEvent::Kind::Press : ScriptEvent::Kind::Release, key, 0}});
  });
}

void Harness::Schedule(const std::vector<ScriptEvent>& events) {
  if (!kbc_) return;
  Machine& m = pc_.machine();
  Cycles t = std::max({m.Now(), HostNow(), next_key_at_});
  const Cycles gap = MsToCycles(key_gap_ms);
  for (const ScriptEvent& e : events) {
    if (e.kind == ScriptEvent::Kind::Wait) {
      t += MsToCycles(e.ms);
      // Something to wait for: the guest runs on until the pause is over.
      m.scheduler().At(t, [] {}, /*input=*/true);
      continue;
    }
    Kbc* kbc = kbc_;
    const PhysicalKey key = e.key;
    const bool pressed = e.kind == ScriptEvent::Kind::Press;
    m.scheduler().At(t, [kbc, key, pressed] { kbc->KeyEvent(key, pressed); }, /*input=*/true);
    t += gap;
  }
  next_key_at_ = t;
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
