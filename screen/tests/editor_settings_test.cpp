// The line editor's settings and exits that change where and what it draws:
// window-relative fields, the caller's exit commands, the extra end cell,
// the masked text while it scrolls, the offset after a deletion on the left,
// echoed answers, and the mouse cursor kept hidden while the field is drawn.
#include "screen/tests/editor_fixture.h"

namespace screen::testing {
namespace {

TEST_F(EditorTest, WindowRelativeFieldsAddTheWindowCornerAndMapAttributes) {
  bios.SetTextMode(7);  // monochrome: 1Fh maps to 0Fh
  s.RefreshScreenState();
  s.SetWindow(11, 6, 60, 20);
  ed.WindowRelative = true;
  uint16_t cursor_at_read = 0;
  ed.EditKeyReader = [&] {
    cursor_at_read = s.CursorPosAbs();
    return s.ReadKeyCode();
  };
  Type("ab<Enter>");
  EXPECT_EQ(Edit(""), "ab");
  // Row 3, column 5 of the window: absolute row 8, column 15 (1-based).
  EXPECT_EQ(bios.RowText(7, 14, 8), "Name: ab");
  EXPECT_EQ(bios.AttrAt(7, 14), 0x07);
  EXPECT_EQ(bios.AttrAt(7, 20), 0x0F);
  EXPECT_EQ(cursor_at_read, 0x0817);  // after "ab", inside the window
  ed.WindowRelative = false;
  Type("<Enter>");
  Edit("cd");
  EXPECT_EQ(bios.RowText(2, 4, 8), "Name: cd");
  EXPECT_EQ(bios.AttrAt(2, 10), 0x1F);
}

TEST_F(EditorTest, UserExitCommandsEndEditingAndKeepTheText) {
  // F2 gives 20, F3 29, F4 30 (no command); Enter accepts.
  const std::vector<uint8_t> table = {3, 0x00, 0x3C, 20, 3, 0x00, 0x3D, 29, 3, 0x00, 0x3E, 30,
                                      2, 0x0D, CmdAccept, 0};
  mem().WriteBytes(ed.EditKeyTable, table);
  struct Case {
    KeyCode key;
    uint8_t last_command;
  } cases[] = {{0x3C00, 20}, {0x3D00, 29}, {0x3E00, CmdAccept}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_command);
    bios.keys = {0x1E61, c.key, 0x1C0D};
    bool escaped = true;
    EXPECT_EQ(Edit("", 10, &escaped), "a");
    EXPECT_FALSE(escaped);
    EXPECT_EQ(ed.LastEditCommand, c.last_command);
    EXPECT_EQ(bios.keys.empty(), c.last_command == CmdAccept);  // an exit leaves Enter unread
    bios.keys.clear();
  }
}

TEST_F(EditorTest, WithoutTheExtraEndCellTheCursorStaysOnTheLastCharacter) {
  ed.ClearOnFirstChar = false;
  std::vector<uint16_t> cursor_at_read;
  ed.EditKeyReader = [&] {
    cursor_at_read.push_back(s.CursorPosAbs());
    return s.ReadKeyCode();
  };
  Type("<Ins>x<Enter>");  // overtype at the end of a full text
  EXPECT_EQ(Edit("abcde", 5), "abcde");
  EXPECT_EQ(cursor_at_read.front(), 0x0310);  // after "e": the sixth cell
  EXPECT_EQ(FieldText(6), "abcde ");

  ed.ExtraEndCell = false;
  mem().Write16(pc::FarPtr{bios.Segment(), uint16_t((2 * 80 + 15) * 2)}, 0x0723);  // '#' after the field
  cursor_at_read.clear();
  Type("<Ins>x<Enter>");
  EXPECT_EQ(Edit("abcde", 5), "abcdx");
  EXPECT_EQ(cursor_at_read.front(), 0x030F);  // on "e"
  EXPECT_EQ(FieldText(6), "abcdx#");          // five cells only
}

TEST_F(EditorTest, MaskedTextShowsAMaskCharOnlyWhereACharacterIsWhileScrolled) {
  // The field scrolls: a mask char for each character in view, the pad
  // character where the cursor stands after the text.
  ed.MaskInput = true;
  ed.MaskChar = '*';
  ed.VisibleLimit = 5;
  std::string shown;
  ed.EditKeyReader = [&] {
    shown = FieldText(5);
    return s.ReadKeyCode();
  };
  Type("<Enter>");
  Edit("abcdefgh", 20);
  EXPECT_EQ(shown, "**** ");
  Type("<Home><Enter>");
  Edit("abcdefgh", 20);
  EXPECT_EQ(shown, "*****");
}

TEST_F(EditorTest, DeletingLeftOfTheCursorScrollsBackWhenTheTextEndsInView) {
  ed.VisibleLimit = 5;
  std::vector<std::string> shown;
  std::vector<uint16_t> cursor;
  ed.EditKeyReader = [&] {
    shown.push_back(FieldText(5));
    cursor.push_back(s.CursorPosAbs());
    return s.ReadKeyCode();
  };
  Type("<Backspace><Enter>");
  EXPECT_EQ(Edit("abcdefgh", 20), "abcdefg");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "efgh ");
  EXPECT_EQ(shown[1], "defg ");       // offset back by one with the deletion
  EXPECT_EQ(cursor[1], 0x030F);  // the fifth cell: just after the last character
}

TEST_F(EditorTest, EchoAnswerWritesTheAcceptedAnswerAfterThePrompt) {
  CharSet allowed;
  allowed['A'] = true;
  uint8_t answer = 0;
  Type("a");
  ed.AskChar("Go? ", 5, 1, 0x07, allowed, answer);
  EXPECT_EQ(bios.RowText(4, 0, 5), "Go?  ");  // not echoed by default
  for (bool echo : {false, true}) {
    SCOPED_TRACE(echo);
    ed.EchoAnswer = echo;
    Type("n");
    EXPECT_FALSE(ed.AskYesNo("Save?", 6, 1, 0x07, 'y'));
    EXPECT_EQ(bios.RowText(5, 0, 11), echo ? "Save? [Y] N" : "Save? [Y]  ");
    EXPECT_EQ(ed.EchoAnswer, echo);
  }
}

// A mouse driver that photographs the screen whenever the cursor is shown
// or hidden: while it is shown, nothing on the screen may change.
TEST_F(EditorTest, TheMouseCursorIsHiddenWheneverTheEditorDraws) {
  bool visible = false;
  std::vector<std::string> at_show, at_hide;
  auto screen_now = [&] {
    std::string all;
    for (int row = 0; row < 25; ++row) all += bios.RowText(row, 0, 80);
    return all;
  };
  const pc::FarPtr at{0x2200, 0};
  pc::RoutineHandle driver = bios.m.Register(at, "test", "mouse driver", [&](pc::Regs& r) {
    if (r.ax == 0x0000) r.ax = 0xFFFF;
    if (r.ax == 0x0001 && !visible) {
      visible = true;
      at_show.push_back(screen_now());
    }
    if (r.ax == 0x0002 && visible) {
      visible = false;
      at_hide.push_back(screen_now());
    }
    return pc::Exit::Iret();
  });
  bios.m.SetVector(0x33, at);
  mouse.StartMouse();
  mouse.MouseShowCursor();
  Type("ab<Left><Backspace>x<Enter>");
  EXPECT_EQ(Edit("old"), "xb");
  EXPECT_TRUE(mouse.MouseVisible);
  ASSERT_GE(at_hide.size(), 5u);  // prompt, first field and one redraw per key
  ASSERT_EQ(at_show.size(), at_hide.size() + 1);
  for (size_t i = 0; i < at_hide.size(); ++i) EXPECT_EQ(at_hide[i], at_show[i]) << "shown period " << i;
  EXPECT_EQ(screen_now(), at_show.back());
}

}  // namespace
}  // namespace screen::testing
