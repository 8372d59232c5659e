// The console text device: output into the window, line input with the
// template keys.
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

struct ConsoleTest : ScreenTest {
  ConsoleTest() {
    Start();
    s.settings.ScrollViaBios = false;
  }
  void Keys(std::string_view chars) {
    for (char c : chars) bios.keys.push_back(uint16_t(uint8_t(c)));
  }
};

// The run writer (direct) and the character writer (through the BIOS) must
// put the same text in the same cells and leave the cursor at the same place.
class ConsoleWriteTest : public ::testing::WithParamInterface<bool>, public ConsoleTest {};

TEST_P(ConsoleWriteTest, OutputWrapsAndScrollsInsideTheWindow) {
  s.state.WriteDirect = GetParam();
  s.state.CurrentAttr = 0x1E;
  s.SetWindow(1, 1, 80, 25);
  s.CursorToAbs(1, 25);
  bios.FillScreen('.', 0x07);
  s.ConsoleWrite(std::string(80, 'a') + "b");  // 81st character: start of the next row
  EXPECT_EQ(bios.RowText(23), std::string(80, 'a'));
  EXPECT_EQ(bios.RowText(24, 0, 2), "b ");  // the window scrolled up one line first
  EXPECT_EQ(bios.AttrAt(24, 0), 0x1E);
  EXPECT_EQ(bios.RowText(0, 0, 1), ".");
  EXPECT_EQ(s.CursorPosAbs(), 0x1902);
}

TEST_P(ConsoleWriteTest, ControlCharactersMoveTheCursorOrShowAsGlyphs) {
  s.state.WriteDirect = GetParam();
  s.SetWindow(11, 3, 30, 10);
  s.ConsoleWrite("\bab\tc\r\nxy\nz\x07!");
  EXPECT_EQ(bios.RowText(2, 10, 4), "ab\tc");  // backspace at the left edge does nothing; tab is a glyph
  EXPECT_EQ(bios.RowText(3, 10, 2), "xy");
  EXPECT_EQ(bios.RowText(4, 12, 2), "z!");     // line feed keeps the column
  EXPECT_EQ(bios.teletype, "\x07");            // the bell goes to the BIOS
  EXPECT_EQ(s.CursorPosAbs(), 0x050F);
}

INSTANTIATE_TEST_SUITE_P(DirectAndBios, ConsoleWriteTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Direct" : "Bios"; });

TEST_F(ConsoleTest, LineInputEchoesAndEndsWithTheLineEnd) {
  s.CursorToAbs(1, 1);
  Keys("abc\b\bd\r");
  EXPECT_EQ(s.ConsoleReadLine(), "ad\r\n");
  EXPECT_EQ(bios.RowText(0, 0, 3), "ad ");
  EXPECT_EQ(s.CursorPosAbs(), 0x0201);
}

TEST_F(ConsoleTest, MaxLineInputHoldsForOneLineOnly) {
  s.state.MaxLineInput = 10;
  Keys("0123456789X\r");
  EXPECT_EQ(s.ConsoleReadLine(), "0123456789\r\n");
  EXPECT_EQ(s.state.MaxLineInput, 126);
  Keys(std::string(130, 'z') + "\r");
  EXPECT_EQ(s.ConsoleReadLine(), std::string(126, 'z') + "\r\n");
}

TEST_F(ConsoleTest, TemplateKeysRecallThePreviousLine) {
  Keys("abc\r");
  s.ConsoleReadLine();
  s.CursorToAbs(1, 5);
  Keys("\x06\r");  // Ctrl-F: the whole template
  EXPECT_EQ(s.ConsoleReadLine(), "abc\r\n");
  EXPECT_EQ(bios.RowText(4, 0, 3), "abc");
  Keys("\x04X\x04\r");  // Ctrl-D: one character; typing over the template moves on in it
  EXPECT_EQ(s.ConsoleReadLine(), "aXc\r\n");
}

TEST_F(ConsoleTest, EscErasesTheLineAndCtrlZCountsOnlyWhenEnabled) {
  s.CursorToAbs(1, 3);
  Keys("hello\x1B\x1Aok\r");
  EXPECT_EQ(s.ConsoleReadLine(), "ok\r\n");
  EXPECT_EQ(bios.RowText(2, 0, 5), "ok   ");
  s.state.EofKeyEnabled = true;
  Keys("end\x1A");
  EXPECT_EQ(s.ConsoleReadLine(), "end\x1A");
}

}  // namespace
}  // namespace screen::testing
