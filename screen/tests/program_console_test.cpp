// The console text device and Ctrl-Break in a program on a booted PC: text
// lands in the window and the hardware cursor follows; line input echoes;
// Ctrl-Break typed on the keyboard shows "^C" and ends the program through
// the DOS Ctrl-C handler.
#include "pc/devices/video_card.h"
#include "screen/tests/program_fixture.h"

namespace screen::testing {
namespace {

class ProgramConsoleTest : public ProgramTest {};

TEST_F(ProgramConsoleTest, OutputWrapsInTheWindowAndTheHardwareCursorFollows) {
  Install([](ProgramUnits& u) {
    Screen& s = u.screen;
    s.state.CurrentAttr = 0x1E;
    s.SetWindow(11, 3, 30, 6);
    s.ConsoleWrite("Hello\r\nThis line is longer than twenty\n!");
    return s.state.WriteDirect ? 0 : 9;
  });
  for (pc::Adapter adapter : {pc::Adapter::Vga, pc::Adapter::Cga, pc::Adapter::Mda}) {
    SCOPED_TRACE(int(adapter));
    Run(adapter, "");
    EXPECT_EQ(result_.exit_code, 0);
    EXPECT_EQ(Row(2, 10, 6), "Hello ");
    EXPECT_EQ(Row(3, 10, 21), "This line is longer  ");
    EXPECT_EQ(Row(4, 10, 8), "than twe");
    EXPECT_EQ(Row(5, 10, 1), " ");  // the line feed kept the column
    EXPECT_EQ(Row(5, 21, 1), "!");
    EXPECT_EQ(h_->Attribute(3, 10), 0x1E);
    const pc::CursorState c = h_->Cursor();
    EXPECT_EQ(c.row, 5);
    EXPECT_EQ(c.column, 22);
    // The direct cursor update reached the CRT controller too.
    const auto* card = h_->pc().Find<pc::VideoCard>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->crtc().cursor_address(), 5 * 80 + 22);
  }
}

TEST_F(ProgramConsoleTest, LineInputReadsTheKeyboardWithEcho) {
  std::string line;
  Install([&line](ProgramUnits& u) {
    u.screen.CursorToAbs(1, 10);
    line = u.screen.ConsoleReadLine();
    u.screen.CursorToAbs(1, 10);
    u.screen.ConsoleReadLine();  // Ctrl-F: the template
    return 0;
  });
  Run(pc::Adapter::Vga, "abc<Backspace>d<Enter><Ctrl+F>!<Enter>");
  EXPECT_EQ(line, "abd\r\n");
  EXPECT_EQ(Row(9, 0, 5), "abd! ");
}

TEST_F(ProgramConsoleTest, CtrlBreakShowsCaretCAndEndsTheProgram) {
  Install([](ProgramUnits& u) {
    u.screen.CursorToAbs(1, 5);
    for (;;) u.screen.ReadKeyChar();  // only Ctrl-Break gets out of here
    return 0;
  });
  Run(pc::Adapter::Vga, "ab<Break>");
  EXPECT_EQ(result_.error, pc::dos::DosError::None);
  EXPECT_EQ(Row(4, 0, 3), "^C ");
  EXPECT_EQ(h_->Cursor().row, 5);
}

}  // namespace
}  // namespace screen::testing
