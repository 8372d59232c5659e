#include "pc/devices/pit.h"

namespace pc {

Pit::Pit(Machine& m) : m_(m) {
  ch_[2].gate = false;  // port 61h starts with bit 0 clear
}

void Pit::Boot(Pc&) {
  m_.ports().Attach(kFirstPort, kControlPort, this);
  // The BIOS programs channel 0 for the 18.2 Hz tick and channel 1 for refresh.
  ch_[0] = Channel{};
  ch_[0].loaded = true;
  ch_[0].start = m_.Now();
  ch_[1] = Channel{};
  ch_[1].mode = 2;
  ch_[1].reload = kRefreshReload;
  ch_[1].loaded = true;
  ScheduleIrq0();
}

Cycles Pit::Elapsed(const Channel& c) const {
  if (!c.gate) return c.frozen;
  const Cycles now = m_.Now();
  return (now > c.start ? now - c.start : 0) + (c.mode == 0 ? c.frozen : 0);
}

uint16_t Pit::Counter(int ch) const {
  const Channel& c = ch_[size_t(ch)];
  if (!c.loaded) return uint16_t(c.reload);
  const Cycles e = Elapsed(c);
  switch (c.mode) {
    case 0:
    case 1:
    case 4:
    case 5:
      return uint16_t(c.reload - (e & 0xFFFF));
    case 3: {
      // Counts down by two, twice per period.
      const Cycles half = c.reload / 2 ? c.reload / 2 : 1;
      return uint16_t(c.reload - 2 * ((e % c.reload) % half));
    }
    default:
      return uint16_t(c.reload - e % c.reload);
  }
}

bool Pit::Output(int ch) const {
  const Channel& c = ch_[size_t(ch)];
  if (!c.loaded) return c.mode != 0;  // after a control word: mode 0 low, others high
  switch (c.mode) {
    case 0:
      return Elapsed(c) >= c.reload;
    case 3:
      if (!c.gate) return true;
      return Elapsed(c) % c.reload < (c.reload + 1) / 2;
    default:
      return true;
  }
}

void Pit::SetGate(int ch, bool high) {
  Channel& c = ch_[size_t(ch)];
  if (c.gate == high) return;
  if (!high) {
    c.frozen = Elapsed(c);  // mode 0 pauses; the periodic modes stop
  } else {
    c.start = m_.Now();  // mode 0 resumes; a rising gate restarts modes 1, 2, 3 and 5
    if (c.mode != 0) c.frozen = 0;
  }
  c.gate = high;
  Changed(ch);
}

uint8_t Pit::In(uint16_t port) {
  if (port == kControlPort) return 0xFF;  // the 8253 control port is write-only
  Channel& c = ch_[port - kFirstPort];
  const uint16_t v = c.latch ? *c.latch : Counter(port - kFirstPort);
  uint8_t byte;
  if (c.access == 1) {
    byte = uint8_t(v);
    c.latch.reset();
  } else if (c.access == 2) {
    byte = uint8_t(v >> 8);
    c.latch.reset();
  } else {
    byte = c.read_high_next ? uint8_t(v >> 8) : uint8_t(v);
    if (c.read_high_next) c.latch.reset();
    c.read_high_next = !c.read_high_next;
  }
  return byte;
}

void Pit::Out(uint16_t port, uint8_t value) {
  if (port == kControlPort) {
    const int ch = value >> 6;
    if (ch == 3) return;  // read-back command of the 8254: not modelled
    Channel& c = ch_[size_t(ch)];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      if (!c.latch) c.latch = Counter(ch);
      return;
    }
    c.access = access;
    c.mode = (value >> 1) & 7;
    if (c.mode > 5) c.mode = uint8_t(c.mode - 4);  // 6 and 7 alias 2 and 3
    c.loaded = false;
    c.pending_reload.reset();
    c.write_high_next = false;
    c.read_high_next = false;
    c.latch.reset();
    c.frozen = 0;
    if (ch == 0 && irq0_event_) {
      m_.scheduler().Cancel(irq0_event_);
      irq0_event_ = 0;
    }
    Changed(ch);
    return;
  }
  const int ch = port - kFirstPort;
  Channel& c = ch_[size_t(ch)];
  if (c.access == 1) {
    LoadCount(ch, value);
  } else if (c.access == 2) {
    LoadCount(ch, uint32_t(value) << 8);
  } else if (!c.write_high_next) {
    c.low_written = value;
    c.write_high_next = true;
  } else {
    c.write_high_next = false;
    LoadCount(ch, c.low_written | (uint32_t(value) << 8));
  }
}

void Pit::LoadCount(int ch, uint32_t count) {
  Channel& c = ch_[size_t(ch)];
  if (count == 0) count = kDefaultReload;
  if (c.loaded && (c.mode == 2 || c.mode == 3)) {
    // A new count in a periodic mode takes effect when the current period ends.
    c.pending_reload = count;
    if (ch != 0) {
      // Outside channel 0 nothing marks the period's end: apply it at once.
      c.reload = count;
      c.pending_reload.reset();
      c.start = m_.Now();
      Changed(ch);
    }
    return;
  }
  c.reload = count;
  c.loaded = true;
  c.start = m_.Now();
  c.frozen = 0;
  if (ch == 0) ScheduleIrq0();
  Changed(ch);
}

void Pit::ScheduleIrq0() {
  Channel& c = ch_[0];
  if (irq0_event_) m_.scheduler().Cancel(irq0_event_);
  irq0_event_ = m_.scheduler().At(c.start + c.reload, [this] { Irq0Due(); });
}

void Pit::Irq0Due() {
  irq0_event_ = 0;
  Channel& c = ch_[0];
  m_.pic().Raise(0);
  if (c.mode == 0 || c.mode == 1 || c.mode == 4 || c.mode == 5) return;  // one-shot modes
  c.start += c.reload;
  if (c.pending_reload) {
    c.reload = *c.pending_reload;
    c.pending_reload.reset();
  }
  ScheduleIrq0();
}

void Pit::Changed(int ch) {
  if (ch == 2 && on_channel2_change) on_channel2_change();
}

}  // namespace pc
