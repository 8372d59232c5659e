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

  // One handler per INT 33h function (AX).
  using Handler = void (MouseDriver::*)(Regs&);
  Exit Service(Regs& r);
  void Reset(Regs& r);            // 0000h
  void ShowCursor(Regs& r);       // 0001h
  void HideCursor(Regs& r);       // 0002h
  void GetPosition(Regs& r);      // 0003h
  void SetPosition(Regs& r);      // 0004h
  void PressData(Regs& r);        // 0005h
  void ReleaseData(Regs& r);      // 0006h
  void HorizontalRange(Regs& r);  // 0007h
  void VerticalRange(Regs& r);    // 0008h
  void TextCursor(Regs& r);       // 000Ah
  void MotionCounters(Regs& r);   // 000Bh
  void SetEventHandler(Regs& r);  // 000Ch
  void SetMickeyRatio(Regs& r);   // 000Fh
  void StateSize(Regs& r);        // 0015h
  void SaveState(Regs& r);        // 0016h
  void RestoreState(Regs& r);     // 0017h
  void SetPage(Regs& r);          // 001Dh
  void GetPage(Regs& r);          // 001Eh
  void ButtonData(Regs& r, bool press);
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
