// The mouse unit over a recording mouse driver, and without one.
#include "screen/mouse.h"
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

// One INT 33h call, compared as a whole, so a test can state the exact registers it wants to see.
struct DriverCall {
  uint16_t ax, bx, cx, dx;
  friend bool operator==(const DriverCall&, const DriverCall&) = default;
};

struct MouseTest : ScreenTest {
  Mouse mouse{s, bios.program_arena};
  std::vector<DriverCall> calls;
  int16_t x = 0, y = 0;
  uint16_t buttons = 0, presses = 0;
  pc::RoutineHandle driver;

  // Puts a recording driver at 2200:0000 and points vector 33h at it, which has to happen before
  // StartMouse looks for one. The members x, y, buttons and presses are the driver's answers;
  // tests set them before asking.
  void InstallDriver() {
    const pc::FarPtr at{0x2200, 0};
    driver = bios.m.Register(at, "test", "mouse driver", [this](pc::Regs& r) {
      // Recorded before the switch, which overwrites the registers with the answers.
      calls.push_back({r.ax, r.bx, r.cx, r.dx});
      switch (r.ax) {
        case 0x0000: r.ax = 0xFFFF; r.bx = 2; break;
        case 0x0003: r.bx = buttons; r.cx = uint16_t(x); r.dx = uint16_t(y); break;
        case 0x0004: x = int16_t(r.cx); y = int16_t(r.dx); break;
        case 0x0005: r.bx = presses; r.cx = uint16_t(x); r.dx = uint16_t(y); break;
        case 0x0015: r.bx = 0x0140; break;
        default: break;
      }
      return pc::Exit::Iret();
    });
    bios.m.SetVector(0x33, at);
  }
};

TEST_F(MouseTest, WithoutADriverEverythingReturnsAtOnce) {
  for (const pc::FarPtr vector : {pc::FarPtr{0, 0}, pc::FarPtr{0xF000, 0xFF53}}) {  // null, or an IRET
    bios.m.SetVector(0x33, vector);
    Start();
    mouse.StartMouse();
    EXPECT_FALSE(mouse.MousePresent);
    mouse.MouseShowCursor();
    EXPECT_FALSE(mouse.MouseVisible);
    uint16_t count = 7;
    uint8_t col = 9, row = 9;
    EXPECT_FALSE(mouse.MousePressInfo(1, count, col, row));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(col, 9);
    EXPECT_EQ(mouse.MouseStateSize(), 0);
  }
}

TEST_F(MouseTest, StartUpResetsAndLimitsTheMouseToTheScreen) {
  InstallDriver();
  Start();
  mouse.StartMouse();
  EXPECT_TRUE(mouse.MousePresent);
  // A reset, then the horizontal and vertical limits in pixels. At 8 pixels a cell, 80 columns end
  // at 79 * 8 = 632 and 25 rows at 24 * 8 = 192.
  const std::vector<DriverCall> want = {{0, 0, 0, 0}, {7, 0, 0, 79 * 8}, {8, 0, 0, 24 * 8}};
  EXPECT_EQ(calls, want);
  mouse.MouseShowCursor();
  mouse.MouseShowCursor();  // the driver's counter is raised once
  mouse.MouseHideCursor();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.ax == 1; }), 1);
  EXPECT_EQ(calls.back().ax, 2);
  mouse.ExitMouse();
  EXPECT_EQ(calls.back().ax, 0);
}

TEST_F(MouseTest, AnEndOfTheProgramResetsAPresentDriverAndGivesBackCtrlBreak) {
  const pc::FarPtr break_before = bios.m.Vector(0x1B);
  InstallDriver();
  Start();
  mouse.StartMouse();
  calls.clear();
  s.stdin_binding = ConsoleBinding::Foreign;  // the console-owner check ends the program
  s.ConsoleOwnerCheck();
  EXPECT_EQ(bios.exit_code, 1);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().ax, 0);  // the mouse unit's exit procedure ran
  EXPECT_EQ(bios.m.Vector(0x1B), break_before);  // and the screen unit's
  EXPECT_EQ(s.exit_path().pending(), 0u);
}

TEST_F(MouseTest, PixelsAndTextCellsConvertByTheColumnWidth) {
  InstallDriver();
  bios.SetTextMode(1, 40);
  Start();
  mouse.StartMouse();
  mouse.MouseArea(2, 1, 40, 25);
  // The horizontal limit is sent before the vertical one, hence the last call but one. Columns are
  // 16 pixels wide in a 40-column mode, so column 40 starts at 39 * 16 = 624.
  EXPECT_EQ(calls[calls.size() - 2], (DriverCall{7, 0, 16, 39 * 16}));  // column 2 is pixel 16
  mouse.MouseArea(1, 1, 41, 25);  // right beyond the screen: ignored
  EXPECT_EQ(calls[calls.size() - 2].cx, 16);
  // MouseLeft is 0-based: column 2 is kept as 1, while accepting the second area would have made
  // it 0.
  EXPECT_EQ(mouse.MouseLeft, 1);

  x = 5 * 16;
  y = 3 * 8;
  buttons = 1;
  uint8_t col = 0, row = 0, b = 0;
  mouse.MousePosition(col, row, b);
  EXPECT_EQ(col, 5);  // 0-based pixel column 5 is column 6, the window starts at column 2
  EXPECT_EQ(row, 4);
  EXPECT_EQ(b, 1);
  x = -3;
  mouse.MousePosition(col, row, b);
  EXPECT_EQ(col, 1);

  // Back in 80 columns a column is 8 pixels wide, so column 2 lies at pixel 8. The screen state is
  // refreshed before the mouse window is reset to the new width.
  bios.SetTextMode(3);
  s.RefreshScreenState();
  mouse.MouseWholeScreen();
  mouse.MouseMoveTo(2, 1);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(mouse.LastMouseColumn, 2);
  mouse.MouseMoveTo(81, 1);  // outside the mouse window: ignored
  EXPECT_EQ(x, 8);
  presses = 0;
  uint16_t count = 0;
  EXPECT_FALSE(mouse.MousePressInfo(2, count, col, row));
  // Buttons count from 1 here and from 0 in the driver, so button 2 is asked for as 1.
  EXPECT_EQ(calls.back().bx, 1);
  presses = 3;
  EXPECT_TRUE(mouse.MousePressInfo(1, count, col, row));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(mouse.MouseStateSize(), 0x0140);
  mouse.MouseSpeed(0x8010, 0xFFFF);
  // The top bit of both speeds is dropped: 8010h goes out as 0010h and FFFFh as 7FFFh.
  EXPECT_EQ(calls.back(), (DriverCall{0x0F, 0, 0x0010, 0x7FFF}));
}

TEST_F(MouseTest, TheEventEntryKeepsTheLastEventAndCallsTheUserRoutine) {
  InstallDriver();
  Start();
  mouse.StartMouse();
  int user_calls = 0;
  auto user = bios.m.Register(pc::FarPtr{0x2300, 0}, "test", "user routine", [&](pc::Regs&) {
    ++user_calls;
    return pc::Exit::Retf();
  });
  mouse.MouseEventRoutine = pc::FarPtr{0x2300, 0};
  mouse.MouseEventMask = 0x02;  // left button pressed
  const pc::FarPtr entry = mouse.MouseEventEntry();
  // The entry is called directly, with the registers a mouse driver passes: event bits in AX,
  // buttons in BX, the pixel position in CX and DX. Pixel 72 is column 72 / 8 + 1 = 10, and pixel
  // 32 is row 5.
  pc::Regs r = bios.regs;
  r.ax = 0x0003;  // moved and left pressed: movement is dropped
  r.bx = 1;
  r.cx = 8 * 9;
  r.dx = 8 * 4;
  const pc::Regs before = r;
  bios.m.CallFar(entry, r);
  EXPECT_EQ(mouse.LastMouseEvent, 0x02);
  EXPECT_EQ(mouse.LastMouseButtons, 1);
  EXPECT_EQ(mouse.LastMouseColumn, 10);
  EXPECT_EQ(mouse.LastMouseRow, 5);
  EXPECT_EQ(user_calls, 1);
  EXPECT_EQ(r.ax, before.ax);
  EXPECT_EQ(r.sp, before.sp);
  r.ax = 0x0001;  // a pure movement keeps its bit, and is not in the mask
  bios.m.CallFar(entry, r);
  EXPECT_EQ(mouse.LastMouseEvent, 0x01);
  EXPECT_EQ(user_calls, 1);
}

}  // namespace
}  // namespace screen::testing
