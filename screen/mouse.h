// The mouse unit: the DOS mouse driver (INT 33h) for text screens. Finds
// the driver at start-up, keeps the mouse inside the screen, shows and hides
// its cursor while remembering whether it is shown, and converts between
// the driver's pixels and 1-based text columns and rows inside a mouse
// window. With no driver every operation returns at once (0 or false, out
// parameters untouched), so programs call it unconditionally.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/screen.h"

namespace screen {

class Mouse {
 public:
  // `arena`: the program's own memory, for the driver's event entry.
  Mouse(Screen& screen, pc::RoutineArena& arena)
      : scr_(screen), arena_(arena), self_(std::make_shared<Mouse*>(this)) {}
  ~Mouse() { *self_ = nullptr; }
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  // State.
  bool MousePresent = false;
  bool MouseVisible = false;
  // Mouse window: left column and top row 0-based, right column and bottom
  // row 1-based, all absolute.
  uint8_t MouseLeft = 0, MouseTop = 0, MouseRight = 80, MouseBottom = 25;

  // Settings and the event record.
  bool MouseKeyReport = true;
  pc::FarPtr MouseEventRoutine{};  // far routine called by the event entry; null: none
  uint8_t MouseEventMask = 0;
  uint8_t LastMouseEvent = 0;
  uint8_t LastMouseButtons = 0;
  uint8_t LastMouseColumn = 0, LastMouseRow = 0;

  // Start-up: reset, and limit a present mouse to the whole screen; a
  // present driver gets ExitMouse on the screen unit's exit path.
  void StartMouse();
  // The exit procedure: a present driver is reset (cursor and handler gone).
  void ExitMouse();

  void MouseReset();
  void MouseShowCursor();
  void MouseHideCursor();
  void MouseArea(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
  void MouseWholeScreen();
  void MousePosition(uint8_t& column, uint8_t& row, uint8_t& buttons);
  void MouseMoveTo(uint8_t column, uint8_t row);
  bool MousePressInfo(uint8_t button, uint16_t& count, uint8_t& column, uint8_t& row);
  bool MouseReleaseInfo(uint8_t button, uint16_t& count, uint8_t& column, uint8_t& row);
  void MouseTextCursorSoft(uint16_t screen_mask, uint16_t cursor_mask);
  void MouseTextCursorHard(uint16_t start_line, uint16_t end_line);
  void MouseMotion(uint16_t& horizontal, uint16_t& vertical);
  void MouseSpeed(uint16_t horizontal, uint16_t vertical);
  uint16_t MouseStateSize();
  void MouseSaveState(pc::FarPtr buffer);
  void MouseRestoreState(pc::FarPtr buffer);
  void MouseSetPage(uint8_t page);
  uint8_t MouseGetPage();
  void MouseSetHandler(uint16_t event_mask, pc::FarPtr routine);
  // The address of the event handler the driver may be given; its routine
  // is registered on first use.
  pc::FarPtr MouseEventEntry();

 private:
  pc::Regs Call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);
  uint16_t CellWidth() const { return scr_.state.Columns < 80 ? 16 : 8; }
  uint8_t ToColumn(int16_t x) const;
  uint8_t ToRow(int16_t y) const;
  bool ButtonInfo(uint16_t function, uint8_t button, uint16_t& count, uint8_t& column, uint8_t& row);
  pc::Exit OnEvent(pc::Regs& r);

  Screen& scr_;
  pc::RoutineArena& arena_;
  std::shared_ptr<Mouse*> self_;  // what the event entry reaches the unit through
  pc::FarPtr entry_{};
};

}  // namespace screen
