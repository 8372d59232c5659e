#include "pc/standins/mouse_driver.h"

#include <algorithm>
#include <cstring>

#include "pc/standins/standins.h"

namespace pc::standins {

namespace {
// Event bits of the user handler's mask and of AX when it is called.
constexpr uint16_t kMoved = 0x01, kLeftDown = 0x02, kLeftUp = 0x04, kRightDown = 0x08,
                   kRightUp = 0x10, kMiddleDown = 0x20, kMiddleUp = 0x40;
constexpr uint8_t kIrqVector = 0x08 + MouseDriver::kIrq;
}  // namespace

void MouseDriver::Boot(Pc& pc) {
  pc_ = &pc;
  const uint16_t seg = AllocateDriverBlock(pc, 4, "MOUSE");
  if (!seg) return;
  routines_ = std::make_unique<RoutineArena>(pc.machine(), FarPtr{seg, 0}, 64, "MOUSE");
  Machine& m = pc.machine();
  m.SetVector(0x33, routines_->Add("INT 33h mouse", [this](Regs& r) { return Service(r); }));
  previous_irq_ = m.Vector(kIrqVector);
  m.SetVector(kIrqVector, routines_->Add("IRQ 4 mouse", [this](Regs& r) { return Interrupt(r); }));
}

void MouseDriver::Clamp() {
  s_.x = std::clamp(s_.x, s_.min_x, s_.max_x);
  s_.y = std::clamp(s_.y, s_.min_y, s_.max_y);
}

void MouseDriver::Event(uint16_t bits) {
  if (!(bits & s_.handler_mask) || s_.handler.IsNull()) return;
  pending_ |= bits;
  pc_->machine().pic().Raise(kIrq);
}

void MouseDriver::Move(int dx, int dy) {
  s_.mickey_x += dx;
  s_.mickey_y += dy;
  s_.frac_x += dx * 8;
  s_.frac_y += dy * 8;
  s_.x += s_.frac_x / s_.ratio_x;
  s_.y += s_.frac_y / s_.ratio_y;
  s_.frac_x %= s_.ratio_x;
  s_.frac_y %= s_.ratio_y;
  Clamp();
  Event(kMoved);
}

void MouseDriver::SetButtons(uint8_t buttons) {
  static constexpr uint16_t kDown[3] = {kLeftDown, kRightDown, kMiddleDown};
  static constexpr uint16_t kUp[3] = {kLeftUp, kRightUp, kMiddleUp};
  uint16_t bits = 0;
  for (int b = 0; b < 3; ++b) {
    const bool was = s_.buttons & (1 << b), now = buttons & (1 << b);
    Button& st = s_.button[size_t(b)];
    if (!was && now) {
      ++st.presses;
      st.press_x = s_.x;
      st.press_y = s_.y;
      bits |= kDown[b];
    } else if (was && !now) {
      ++st.releases;
      st.release_x = s_.x;
      st.release_y = s_.y;
      bits |= kUp[b];
    }
  }
  s_.buttons = buttons & 0x07;
  Event(bits);
}

Exit MouseDriver::Interrupt(Regs& r) {
  const uint16_t bits = pending_;
  pending_ = 0;
  if (bits && !s_.handler.IsNull()) {
    Regs q = r;
    q.ax = bits;
    q.bx = s_.buttons;
    q.cx = uint16_t(s_.x);
    q.dx = uint16_t(s_.y);
    q.si = uint16_t(s_.mickey_x);
    q.di = uint16_t(s_.mickey_y);
    pc_->machine().CallFar(s_.handler, q);
  }
  pc_->machine().Out(0x20, 0x20);
  return Exit::Iret();
}

Exit MouseDriver::Service(Regs& r) {
  Memory& mem = pc_->mem();
  switch (r.ax) {
    case 0x0000: {  // reset: AX = FFFFh installed, BX buttons
      s_ = State{};
      r.ax = 0xFFFF;
      r.bx = kButtons;
      break;
    }
    case 0x0001: if (s_.cursor < 0) ++s_.cursor; break;  // show cursor
    case 0x0002: --s_.cursor; break;                      // hide cursor
    case 0x0003:  // position and buttons
      r.bx = s_.buttons;
      r.cx = uint16_t(s_.x);
      r.dx = uint16_t(s_.y);
      break;
    case 0x0004:  // set position
      s_.x = int16_t(r.cx);
      s_.y = int16_t(r.dx);
      Clamp();
      break;
    case 0x0005:    // press data of button BX
    case 0x0006: {  // release data
      const size_t b = std::min<size_t>(r.bx, 2);
      Button& st = s_.button[b];
      const bool press = r.ax == 0x0005;
      r.ax = s_.buttons;
      r.bx = press ? st.presses : st.releases;
      r.cx = uint16_t(press ? st.press_x : st.release_x);
      r.dx = uint16_t(press ? st.press_y : st.release_y);
      (press ? st.presses : st.releases) = 0;
      break;
    }
    case 0x0007:  // horizontal range
      s_.min_x = std::min<int>(int16_t(r.cx), int16_t(r.dx));
      s_.max_x = std::max<int>(int16_t(r.cx), int16_t(r.dx));
      Clamp();
      break;
    case 0x0008:  // vertical range
      s_.min_y = std::min<int>(int16_t(r.cx), int16_t(r.dx));
      s_.max_y = std::max<int>(int16_t(r.cx), int16_t(r.dx));
      Clamp();
      break;
    case 0x000A:  // text cursor
      s_.text_type = r.bx;
      s_.screen_mask = r.cx;
      s_.cursor_mask = r.dx;
      break;
    case 0x000B:  // motion counters since the last call
      r.cx = uint16_t(s_.mickey_x);
      r.dx = uint16_t(s_.mickey_y);
      s_.mickey_x = s_.mickey_y = 0;
      break;
    case 0x000C:  // user event handler ES:DX for the events in CX
      s_.handler_mask = r.cx;
      s_.handler = FarPtr{r.es, r.dx};
      break;
    case 0x000F:  // mickeys per 8 pixels
      s_.ratio_x = std::max<int>(1, r.cx);
      s_.ratio_y = std::max<int>(1, r.dx);
      break;
    case 0x0015: r.bx = uint16_t(sizeof(State)); break;  // state size
    case 0x0016: {                                        // save state to ES:DX
      mem.WriteRecord(FarPtr{r.es, r.dx}, s_);
      break;
    }
    case 0x0017: {  // restore state from ES:DX
      // The bytes come from the program: keep them within what the driver can use.
      s_ = mem.ReadRecord<State>(FarPtr{r.es, r.dx});
      s_.ratio_x = std::clamp(s_.ratio_x, 1, 0x7FFF);
      s_.ratio_y = std::clamp(s_.ratio_y, 1, 0x7FFF);
      s_.frac_x = s_.frac_y = 0;
      if (s_.min_x > s_.max_x) std::swap(s_.min_x, s_.max_x);
      if (s_.min_y > s_.max_y) std::swap(s_.min_y, s_.max_y);
      Clamp();
      break;
    }
    case 0x001D: s_.page = r.bx; break;  // display page
    case 0x001E: r.bx = s_.page; break;
    default: break;
  }
  return Exit::Iret();
}

}  // namespace pc::standins
