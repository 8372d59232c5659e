/*
 * Turns host mouse motion and button changes into INT 33h state and calls to a program's event
 * handler. Move and SetButtons update s_ and pass event bits to Event, which collects them in
 * pending_ and raises the IRQ; Interrupt then hands them to the handler. Programs reach the same
 * s_ through Service, which uses AX as an index into a table of methods.
 */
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

// std::clamp needs min <= max, which the range calls and RestoreState ensure by putting the limits
// in order.
void MouseDriver::Clamp() {
  s_.x = std::clamp(s_.x, s_.min_x, s_.max_x);
  s_.y = std::clamp(s_.y, s_.min_y, s_.max_y);
}

// Bits wait in pending_ until the interrupt runs, so several events can reach the handler in one
// call. An event is dropped when none of its bits is in the mask or no handler is set.
void MouseDriver::Event(uint16_t bits) {
  if (!(bits & s_.handler_mask) || s_.handler.IsNull()) return;
  pending_ |= bits;
  pc_->machine().pic().Raise(kIrq);
}

// The ratio is mickeys per 8 pixels, so motion times 8 divided by the ratio gives pixels, and the
// remainder waits for the next call. At the default vertical ratio of 16, 3 mickeys make 24: 1
// pixel, with 8 left over. One more mickey makes 16 and moves another pixel. Negative motion
// mirrors this, as C++ division truncates toward zero.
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

// Compares each button with its former state, so one that stays held is counted once. When none
// changed, bits is 0 and Event does nothing.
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
  // Taken and cleared before the call, so events that arrive while the handler runs are kept for
  // the next interrupt.
  const uint16_t bits = pending_;
  pending_ = 0;
  if (bits && !s_.handler.IsNull()) {
    // The event values go into a copy, which leaves the interrupted program's registers in r
    // alone.
    Regs q = r;
    q.ax = bits;
    q.bx = s_.buttons;
    q.cx = uint16_t(s_.x);
    q.dx = uint16_t(s_.y);
    q.si = uint16_t(s_.mickey_x);
    q.di = uint16_t(s_.mickey_y);
    pc_->machine().CallFar(s_.handler, q);
  }
  // Signals end of interrupt on both paths; without it the interrupt controller would hold back
  // further IRQ 4 requests.
  pc_->machine().Out(0x20, 0x20);
  return Exit::Iret();
}

// INT 33h: the function in AX; unknown functions change nothing.
Exit MouseDriver::Service(Regs& r) {
  using M = MouseDriver;
  static constexpr std::array<Handler, 0x1F> kHandlers = {
      &M::Reset,           &M::ShowCursor,     &M::HideCursor,      &M::GetPosition,
      &M::SetPosition,     &M::PressData,      &M::ReleaseData,     &M::HorizontalRange,
      &M::VerticalRange,   nullptr,            &M::TextCursor,      &M::MotionCounters,
      &M::SetEventHandler, nullptr,            nullptr,             &M::SetMickeyRatio,
      nullptr,             nullptr,            nullptr,             nullptr,
      nullptr,             &M::StateSize,      &M::SaveState,       &M::RestoreState,
      nullptr,             nullptr,            nullptr,             nullptr,
      nullptr,             &M::SetPage,        &M::GetPage,
  };
  if (r.ax < kHandlers.size())
    if (const Handler h = kHandlers[r.ax]) (this->*h)(r);
  return Exit::Iret();
}

// AX = FFFFh installed, BX buttons.
void MouseDriver::Reset(Regs& r) {
  // The defaults center the pointer, hide the cursor and remove the event handler. x_, y_ and
  // cursor_ refer to members of s_, so they follow this assignment.
  s_ = State{};
  r.ax = 0xFFFF;
  r.bx = kButtons;
}

void MouseDriver::ShowCursor(Regs&) {
  // The counter stops at 0, the visible state, but every hide lowers it: after two hides, two
  // shows are needed.
  if (s_.cursor < 0) ++s_.cursor;
}

void MouseDriver::HideCursor(Regs&) { --s_.cursor; }

// Buttons in BX, position in CX, DX.
void MouseDriver::GetPosition(Regs& r) {
  r.bx = s_.buttons;
  r.cx = uint16_t(s_.x);
  r.dx = uint16_t(s_.y);
}

void MouseDriver::SetPosition(Regs& r) {
  // Read as signed: FFFFh is -1, which the default range turns into 0.
  s_.x = int16_t(r.cx);
  s_.y = int16_t(r.dx);
  Clamp();
}

void MouseDriver::PressData(Regs& r) { ButtonData(r, true); }
void MouseDriver::ReleaseData(Regs& r) { ButtonData(r, false); }

// Presses or releases of button BX since the last call, and where the last was.
void MouseDriver::ButtonData(Regs& r, bool press) {
  // Numbers above 2 count as the middle button. Only the count asked for is cleared at the end;
  // the recorded positions stay.
  const size_t b = std::min<size_t>(r.bx, 2);
  Button& st = s_.button[b];
  r.ax = s_.buttons;
  r.bx = press ? st.presses : st.releases;
  r.cx = uint16_t(press ? st.press_x : st.release_x);
  r.dx = uint16_t(press ? st.press_y : st.release_y);
  (press ? st.presses : st.releases) = 0;
}

void MouseDriver::HorizontalRange(Regs& r) {
  // The limits may come in either order: CX = 500 and DX = 100 give 100 to 500.
  s_.min_x = std::min<int>(int16_t(r.cx), int16_t(r.dx));
  s_.max_x = std::max<int>(int16_t(r.cx), int16_t(r.dx));
  Clamp();
}

void MouseDriver::VerticalRange(Regs& r) {
  s_.min_y = std::min<int>(int16_t(r.cx), int16_t(r.dx));
  s_.max_y = std::max<int>(int16_t(r.cx), int16_t(r.dx));
  Clamp();
}

void MouseDriver::TextCursor(Regs& r) {
  s_.text_type = r.bx;
  s_.screen_mask = r.cx;
  s_.cursor_mask = r.dx;
}

// Motion in mickeys since the last call.
void MouseDriver::MotionCounters(Regs& r) {
  // Negative motion comes back in two's complement: -5 mickeys is FFFBh.
  r.cx = uint16_t(s_.mickey_x);
  r.dx = uint16_t(s_.mickey_y);
  s_.mickey_x = s_.mickey_y = 0;
}

// The user event handler ES:DX for the events in CX.
void MouseDriver::SetEventHandler(Regs& r) {
  s_.handler_mask = r.cx;
  s_.handler = FarPtr{r.es, r.dx};
}

// Mickeys per 8 pixels.
void MouseDriver::SetMickeyRatio(Regs& r) {
  // At least 1, as Move divides by the ratio.
  s_.ratio_x = std::max<int>(1, r.cx);
  s_.ratio_y = std::max<int>(1, r.dx);
}

void MouseDriver::StateSize(Regs& r) { r.bx = uint16_t(sizeof(State)); }

void MouseDriver::SaveState(Regs& r) { pc_->mem().WriteRecord(FarPtr{r.es, r.dx}, s_); }

// The state from ES:DX. The bytes come from the program: keep them within
// what the driver can use.
void MouseDriver::RestoreState(Regs& r) {
  s_ = pc_->mem().ReadRecord<State>(FarPtr{r.es, r.dx});
  // A ratio of 0 would make Move divide by zero.
  s_.ratio_x = std::clamp(s_.ratio_x, 1, 0x7FFF);
  s_.ratio_y = std::clamp(s_.ratio_y, 1, 0x7FFF);
  // A leftover fraction belongs to the ratio it was computed with, so it is dropped.
  s_.frac_x = s_.frac_y = 0;
  if (s_.min_x > s_.max_x) std::swap(s_.min_x, s_.max_x);
  if (s_.min_y > s_.max_y) std::swap(s_.min_y, s_.max_y);
  Clamp();
}

void MouseDriver::SetPage(Regs& r) { s_.page = r.bx; }
void MouseDriver::GetPage(Regs& r) { r.bx = s_.page; }

}  // namespace pc::standins
