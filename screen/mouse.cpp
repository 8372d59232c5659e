/*
 * Works the mouse through interrupt 33h and turns the driver's pixel positions into 1-based text
 * cells. MouseReset finds out whether a driver is there, and while MousePresent is false the
 * requests to it are skipped. MouseArea sets the window that positions are counted from. In the
 * other direction, the driver enters OnEvent through the address from MouseEventEntry; it records
 * the event and passes wanted ones to MouseEventRoutine.
 */
#include "screen/mouse.h"

namespace screen {

namespace {
constexpr uint16_t kDriverInstalled = 0xFFFF;
constexpr uint8_t kMovedOnly = 0x01;
constexpr uint16_t kRowHeight = 8;
}  // namespace

pc::Regs Mouse::Call(uint16_t function, uint16_t bx, uint16_t cx, uint16_t dx) {
  pc::Machine& m = scr_.machine();
  pc::Regs q = m.CallerRegs();
  q.ax = function;
  q.bx = bx;
  q.cx = cx;
  q.dx = dx;
  m.Int(0x33, q);
  return q;
}

// Counts from the left edge of the mouse area: with cells 8 wide and MouseLeft 10, x = 80 gives 80
// / 8 - 10 + 1 = 1.
uint8_t Mouse::ToColumn(int16_t x) const {
  if (x <= 0) return 1;
  return uint8_t(x / CellWidth() - MouseLeft + 1);
}

uint8_t Mouse::ToRow(int16_t y) const {
  if (y <= 0) return 1;
  return uint8_t(y / kRowHeight - MouseTop + 1);
}

void Mouse::StartMouse() {
  MouseReset();
  if (!MousePresent) return;
  MouseWholeScreen();
  // Holds only a weak pointer, so the exit procedure does nothing if self_ has already gone.
  scr_.exit_path().AddExitProcedure([unit = std::weak_ptr<Mouse*>(self_)] {
    if (auto p = unit.lock(); p && *p) (*p)->ExitMouse();
  });
}

void Mouse::ExitMouse() {
  if (MousePresent) MouseReset();
}

void Mouse::MouseReset() {
  // State is cleared before the driver is looked for, so an early return leaves the mouse marked
  // absent.
  MousePresent = MouseVisible = false;
  MouseEventRoutine = pc::FarPtr{};
  MouseEventMask = LastMouseEvent = LastMouseButtons = 0;
  pc::Machine& m = scr_.machine();
  pc::Regs q = m.CallerRegs();
  q.ax = 0x3533;  // get interrupt vector
  m.Int(0x21, q);
  // A null vector means no driver; calling interrupt 33h then would jump to address 0.
  if (q.es == 0 && q.bx == 0) return;
  MousePresent = Call(0x0000).ax == kDriverInstalled;  // reset driver
}

void Mouse::MouseShowCursor() {
  // The driver counts hide calls, and two hides would need two shows. Acting only on a change of
  // MouseVisible keeps the calls paired.
  if (!MousePresent || MouseVisible) return;
  Call(0x0001);
  MouseVisible = true;
}

void Mouse::MouseHideCursor() {
  if (!MousePresent || !MouseVisible) return;
  Call(0x0002);
  MouseVisible = false;
}

void Mouse::MouseArea(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (!MousePresent) return;
  const ScreenState& st = scr_.state;
  // Both edges are inclusive: on 80 columns, right = 80 passes as 79 < 80.
  if (!(left <= right && uint8_t(right - 1) < st.Columns && top <= bottom &&
        uint8_t(bottom - 1) < st.Rows))
    return;
  // Left and top are kept 0-based, right and bottom 1-based, so column + MouseLeft is the screen
  // column and can be compared with MouseRight directly.
  MouseLeft = uint8_t(left - 1);
  MouseTop = uint8_t(top - 1);
  MouseRight = right;
  MouseBottom = bottom;
  Call(0x0007, 0, uint16_t((left - 1) * CellWidth()), uint16_t((right - 1) * CellWidth()));
  Call(0x0008, 0, uint16_t((top - 1) * kRowHeight), uint16_t((bottom - 1) * kRowHeight));
}

void Mouse::MouseWholeScreen() {
  MouseArea(1, 1, uint8_t(scr_.state.Columns), uint8_t(scr_.state.Rows));
}

void Mouse::MousePosition(uint8_t& column, uint8_t& row, uint8_t& buttons) {
  if (!MousePresent) return;
  const pc::Regs q = Call(0x0003);
  column = ToColumn(int16_t(q.cx));
  row = ToRow(int16_t(q.dx));
  buttons = q.bl();
}

void Mouse::MouseMoveTo(uint8_t column, uint8_t row) {
  if (!MousePresent) return;
  // Takes a cell relative to the mouse area and ignores one beyond its right or bottom edge.
  if (column + MouseLeft > MouseRight || row + MouseTop > MouseBottom) return;
  Call(0x0004, 0, uint16_t((column + MouseLeft - 1) * CellWidth()),
       uint16_t((row + MouseTop - 1) * kRowHeight));
  // Reads the position back, so the recorded cell is the one the driver really chose.
  const pc::Regs q = Call(0x0003);
  LastMouseColumn = ToColumn(int16_t(q.cx));
  LastMouseRow = ToRow(int16_t(q.dx));
}

bool Mouse::ButtonInfo(uint16_t function, uint8_t button, uint16_t& count, uint8_t& column,
                       uint8_t& row) {
  if (!MousePresent) return false;
  // Buttons count from 1 here and from 0 in the driver. The driver clears its count with each
  // query, so the result covers the time since the last one.
  const pc::Regs q = Call(function, uint16_t(button - 1));
  count = q.bx;
  column = ToColumn(int16_t(q.cx));
  row = ToRow(int16_t(q.dx));
  return count != 0;
}

bool Mouse::MousePressInfo(uint8_t button, uint16_t& count, uint8_t& column, uint8_t& row) {
  return ButtonInfo(0x0005, button, count, column, row);
}

bool Mouse::MouseReleaseInfo(uint8_t button, uint16_t& count, uint8_t& column, uint8_t& row) {
  return ButtonInfo(0x0006, button, count, column, row);
}

void Mouse::MouseTextCursorSoft(uint16_t screen_mask, uint16_t cursor_mask) {
  if (MousePresent) Call(0x000A, 0, screen_mask, cursor_mask);
}

void Mouse::MouseTextCursorHard(uint16_t start_line, uint16_t end_line) {
  if (MousePresent) Call(0x000A, 1, start_line, end_line);
}

void Mouse::MouseMotion(uint16_t& horizontal, uint16_t& vertical) {
  if (!MousePresent) return;
  const pc::Regs q = Call(0x000B);
  horizontal = q.cx;
  vertical = q.dx;
}

void Mouse::MouseSpeed(uint16_t horizontal, uint16_t vertical) {
  if (MousePresent) Call(0x000F, 0, horizontal & 0x7FFF, vertical & 0x7FFF);
}

uint16_t Mouse::MouseStateSize() { return MousePresent ? Call(0x0015).bx : 0; }

// `buffer` must have room for the number of bytes that MouseStateSize returns. The registers are
// set up here because Call has no way to pass ES.
void Mouse::MouseSaveState(pc::FarPtr buffer) {
  if (!MousePresent) return;
  pc::Machine& m = scr_.machine();
  pc::Regs q = m.CallerRegs();
  q.ax = 0x0016;
  q.es = buffer.segment;
  q.dx = buffer.offset;
  m.Int(0x33, q);
}

void Mouse::MouseRestoreState(pc::FarPtr buffer) {
  if (!MousePresent) return;
  pc::Machine& m = scr_.machine();
  pc::Regs q = m.CallerRegs();
  q.ax = 0x0017;
  q.es = buffer.segment;
  q.dx = buffer.offset;
  m.Int(0x33, q);
}

void Mouse::MouseSetPage(uint8_t page) {
  if (MousePresent) Call(0x001D, page);
}

uint8_t Mouse::MouseGetPage() { return MousePresent ? uint8_t(Call(0x001E).bx) : 0; }

void Mouse::MouseSetHandler(uint16_t event_mask, pc::FarPtr routine) {
  if (!MousePresent) return;
  pc::Machine& m = scr_.machine();
  pc::Regs q = m.CallerRegs();
  q.ax = 0x000C;
  q.cx = event_mask;
  q.es = routine.segment;
  q.dx = routine.offset;
  m.Int(0x33, q);
}

pc::FarPtr Mouse::MouseEventEntry() {
  // The entry is made on first use and then kept, so later calls return the same address. Should
  // self_ be gone when the driver calls, it simply returns.
  if (entry_.IsNull())
    entry_ = arena_.Add("mouse event entry of BWCRT", [unit = std::weak_ptr<Mouse*>(self_)](pc::Regs& r) {
      if (auto p = unit.lock(); p && *p) return (*p)->OnEvent(r);
      return pc::Exit::Retf();
    });
  return entry_;
}

pc::Exit Mouse::OnEvent(pc::Regs& r) {
  // Called by the driver with a far call; every register is preserved.
  const uint8_t events = r.al();
  // The movement bit is dropped when something else happened as well: 03h is recorded as 02h,
  // while 01h alone stays. The mask test below still uses the full event byte.
  LastMouseEvent = events == kMovedOnly ? events : uint8_t(events & ~kMovedOnly);
  LastMouseButtons = r.bl();
  LastMouseColumn = ToColumn(int16_t(r.cx));
  LastMouseRow = ToRow(int16_t(r.dx));
  if ((events & MouseEventMask) && !MouseEventRoutine.IsNull()) {
    // The routine gets a copy, so its register changes do not reach the driver.
    pc::Regs q = r;
    scr_.machine().CallFar(MouseEventRoutine, q);
  }
  return pc::Exit::Retf();
}

}  // namespace screen
