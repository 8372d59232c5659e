// The mouse driver stand-in on INT 33h: functions 0000h-0008h, 000Ah-000Ch,
// 000Fh, 0015h-0017h, 001Dh and 001Eh, on a virtual screen of 640 x 200
// pixels (8 per text column and row). The host feeds it through Move and
// SetButtons (with the baton); a user event handler set with 000Ch is
// called from the driver's interrupt (IRQ 4, as a serial mouse's) with the
// event bits in AX, the buttons in BX, the position in CX and DX.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"

namespace pc::standins {

class MouseDriver : public Component {
 public:
  static constexpr int kIrq = 4;
  static constexpr int kButtons = 2;

  void Boot(Pc& pc) override;

  // Host side: motion in mickeys (8 per column across, 16 per row down at
  // the default ratio) and the buttons held (bit 0 left, 1 right, 2 middle).
  void Move(int dx_mickeys, int dy_mickeys);
  void SetButtons(uint8_t buttons);

  int x() const { return x_; }
  int y() const { return y_; }
  bool cursor_visible() const { return cursor_ >= 0; }

 private:
  struct Button {
    uint16_t presses = 0, releases = 0;
    int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
  };
  // The state a program saves with 0016h and restores with 0017h.
  struct State {
    int x = 320, y = 100;
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int cursor = -1;
    uint8_t buttons = 0;
    std::array<Button, 3> button{};
    int mickey_x = 0, mickey_y = 0;
    int ratio_x = 8, ratio_y = 16;
    int frac_x = 0, frac_y = 0;
    uint16_t handler_mask = 0;
    FarPtr handler;
    uint16_t text_type = 0, screen_mask = 0xFFFF, cursor_mask = 0x7700;
    uint16_t page = 0;
  };

  Exit Service(Regs& r);
  Exit Interrupt(Regs& r);
  void Clamp();
  void Event(uint16_t bits);

  Pc* pc_ = nullptr;
  std::unique_ptr<RoutineArena> routines_;
  FarPtr previous_irq_;
  State s_;
  int& x_ = s_.x;
  int& y_ = s_.y;
  int& cursor_ = s_.cursor;
  uint16_t pending_ = 0;
};

}  // namespace pc::standins
