// The key command table and text fields of the line editor.
#include "pc/abi/bda.h"
#include "screen/tests/editor_fixture.h"

namespace screen::testing {
namespace {

// The last field says whether a plain letter after a prefix key counts as its Ctrl form. Ctrl+Q
// followed by d is the end command with it and no command without it, while Ctrl+Q Ctrl+D works
// either way.
struct CommandCase {
  const char* keys;
  uint8_t command;
  bool letters_as_ctrl;
};

// A sequence that fits no entry still uses up its keys: Ctrl+Q z gives no command, and the z is
// not handed on as text.
TEST_F(EditorTest, ReadCommandTurnsKeysAndSequencesIntoCommands) {
  const CommandCase cases[] = {
      {"<F1>", CmdHelp, true},          {"a", CmdChar, true},
      {" ", CmdChar, true},             {"<Break>", CmdQuit, true},
      {"<Ctrl+Q>d", CmdEnd, true},      {"<Ctrl+Q>D", CmdEnd, true},
      {"<Ctrl+Q><Ctrl+D>", CmdEnd, true}, {"<Ctrl+Q>z", CmdNone, true},
      {"<Ctrl+Q><F1>", CmdNone, true},  {"<Ctrl+Backspace>", CmdDelLeft, true},
      {"<Ctrl+_>", CmdNone, true},      {"<Alt+X>", CmdNone, true},
      {"<Ctrl+Q>d", CmdNone, false},    {"<Ctrl+Q><Ctrl+D>", CmdEnd, false},
      {"<Esc>", CmdQuit, true},         {"<Ctrl+Right>", CmdWordRight, true},
  };
  for (const CommandCase& c : cases) {
    bios.keys.clear();
    Type(c.keys);
    Type("!");  // must stay unread
    KeyCode last = 0;
    const uint8_t got = ReadCommand(mem(), ed.EditKeyTable, [&] { return s.ReadKeyCode(); }, last, c.letters_as_ctrl);
    EXPECT_EQ(got, c.command) << c.keys;
    EXPECT_EQ(bios.keys.size(), 1u) << c.keys;  // every key of the sequence consumed, no more
  }
}

// An entry is a length byte, the key bytes and the command, where the length counts everything
// after itself. A zero length ends the table.
TEST_F(EditorTest, TheFirstFittingEntryDecidesAndAFullTableAreaIsNotOverrun) {
  // "#" "#" is bound, then "#" alone: the longer entry comes first, so "#"
  // starts a sequence; "#" "x" fits nothing.
  const std::vector<uint8_t> table = {3, '#', '#', CmdAccept, 2, '#', CmdQuit, 0};
  mem().WriteBytes(ed.EditKeyTable, table);
  KeyCode last = 0;
  auto read = [&] { return ReadCommand(mem(), ed.EditKeyTable, [&] { return s.ReadKeyCode(); }, last); };
  Type("##");
  EXPECT_EQ(read(), CmdAccept);
  Type("#x");
  EXPECT_EQ(read(), CmdNone);
  // The key that broke the sequence is reported as the last one, not the prefix before it.
  EXPECT_EQ(last, 'x');
  // An area filled with entries and no end byte: lookups stop at its end.
  std::vector<uint8_t> full(kEditKeyTableBytes, 0);
  for (size_t i = 0; i + 4 <= full.size(); i += 4) full[i] = 3, full[i + 1] = 1, full[i + 2] = 1, full[i + 3] = CmdHome;
  // The final byte of the area is a length that claims 7 more bytes, which would lie beyond the
  // end.
  full.back() = 7;
  mem().WriteBytes(ed.EditKeyTable, full);
  // The bytes just past the area are made nonzero, so a lookup that ran on would find no end mark
  // there to stop it.
  mem().Fill(ed.EditKeyTable.Plus(int32_t(kEditKeyTableBytes)), 16, 2);
  // No entry starts with q, so the search has to go through the whole area before the key counts
  // as a plain character.
  Type("q");
  EXPECT_EQ(read(), CmdChar);
}

TEST_F(EditorTest, DefaultTableSitsBehindItsMarkerAndFillsItsArea) {
  const auto& image = DefaultEditKeyArray();
  // The marker is a string with a length byte in front: 16, then 16 characters.
  EXPECT_EQ(image[0], 16);
  EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 17), "bwedit key array");
  size_t pos = kEditKeyTableOffset, entries = 0;
  while (image[pos] != 0) {
    // One byte of an entry's length is the command, so the length less one is the number of keys.
    EXPECT_LE(image[pos] - 1u, kMaxKeySequence);
    pos += image[pos] + 1u;
    ++entries;
  }
  EXPECT_EQ(entries, 33u);
  // The walk stops on the zero byte, and adding one counts that byte in the 119.
  EXPECT_EQ(pos + 1 - kEditKeyTableOffset, 119u);
  for (size_t i = pos; i < image.size(); ++i) EXPECT_EQ(image[i], 0) << i;
}

// Each row gives the starting text, the keys typed and the text that must come back.
struct EditCase {
  const char* name;
  const char* given;
  const char* keys;
  const char* result;
};

// The first character typed replaces the given text unless another key came before it, which is
// why many rows begin with a move. In the restore row, Left and Backspace leave "ac", Ctrl+R
// brings back "abc" with the cursor at its end, and d is then appended instead of clearing the
// text.
TEST_F(EditorTest, TextFieldCommands) {
  const EditCase cases[] = {
      {"first character clears", "abc", "x<Enter>", "x"},
      {"a move first keeps the text", "abc", "<Left>x<Enter>", "abxc"},
      {"home, delete, end", "abc", "<Home><Del><End>z<Enter>", "bcz"},
      {"backspace", "abc", "<Backspace><Backspace><Enter>", "a"},
      {"word left from the end", "one  two", "<Ctrl+Left>X<Enter>", "one  Xtwo"},
      {"word left twice", "one  two", "<Ctrl+Left><Ctrl+Left>X<Enter>", "Xone  two"},
      {"word right", "one  two", "<Home><Ctrl+Right>X<Enter>", "one  Xtwo"},
      {"delete word", "one  two", "<Home><Ctrl+T><Enter>", "two"},
      {"delete word from a blank", "one  two", "<Home><Right><Right><Right><Ctrl+T><Enter>", "onetwo"},
      {"delete to end", "abcdef", "<Home><Right><Right><Ctrl+End><Enter>", "ab"},
      {"delete to start", "abcdef", "<Home><Right><Right><Ctrl+Home>X<Enter>", "Xcdef"},
      {"delete line", "abcdef", "<Left><Ctrl+Y>q<Enter>", "q"},
      {"restore", "abc", "<Left><Backspace><Ctrl+R>d<Enter>", "abcd"},
      {"Ctrl-Q S is home", "abc", "<Left><Ctrl+Q>sX<Enter>", "Xabc"},
      {"Ctrl-Q D is end", "abc", "<Home><Ctrl+Q>dX<Enter>", "abcX"},
      {"Ctrl-Q and an unbound key do nothing", "abc", "<Left><Ctrl+Q>zX<Enter>", "abXc"},
      {"overtype", "abc", "<Home><Ins>XY<Enter>", "XYc"},
      {"literal control character", "abc", "<Left><Ctrl+P><Ctrl+A><Enter>", "ab\x01" "c"},
      {"result is trimmed", "  abc  ", "<Left><Enter>", "abc"},
      {"unbound keys are ignored", "abc", "<Alt+X><F1><Ctrl+_><Enter>", "abc"},
  };
  for (const EditCase& c : cases) {
    bios.keys.clear();
    Type(c.keys);
    bool escaped = true;
    EXPECT_EQ(Edit(c.given, 20, &escaped), c.result) << c.name;
    EXPECT_FALSE(escaped) << c.name;
    EXPECT_EQ(ed.LastEditCommand, CmdAccept) << c.name;
    EXPECT_TRUE(bios.keys.empty()) << c.name;
  }
}

TEST_F(EditorTest, FieldIsDrawnWithTheCursorAfterTheText) {
  std::vector<uint16_t> cursor_at_read;
  // Positions are recorded before each key is read, so entry 0 is the field as first drawn and
  // entry 1 is the field after Left.
  ed.EditKeyReader = [&] {
    cursor_at_read.push_back(s.CursorPosAbs());
    return s.ReadKeyCode();
  };
  Type("<Left><Enter>");
  Edit("abc", 5);
  EXPECT_EQ(bios.RowText(2, 4, 12), "Name: abc   ");
  EXPECT_EQ(bios.AttrAt(2, 4), 0x07);
  EXPECT_EQ(bios.AttrAt(2, 10), 0x1F);
  EXPECT_EQ(bios.AttrAt(2, 15), 0x1F);  // 6 cells: one more than the maximum
  EXPECT_EQ(bios.AttrAt(2, 16), 0x00);
  ASSERT_EQ(cursor_at_read.size(), 2u);
  // The prompt starts at column 5 and takes 6 cells, so the text starts at column 11 and the cell
  // after three characters is column 14, 0Eh.
  EXPECT_EQ(cursor_at_read[0], 0x030E);  // after 'c'
  EXPECT_EQ(cursor_at_read[1], 0x030D);  // on 'c'
}

TEST_F(EditorTest, AFullFieldIgnoresFurtherCharacters) {
  // End comes first so that f does not count as the first character and clear the field.
  Type("<End>f<Enter>");
  EXPECT_EQ(Edit("abcde", 5), "abcde");
  Type("<Ins><End>f<Enter>");  // overtype at position 6: ignored too
  EXPECT_EQ(Edit("abcde", 5), "abcde");
  // Each edit starts in insert mode again, so Ins switches to overtype here too. Left puts the
  // cursor on the e, and f replaces it without making the text longer.
  Type("<Ins><End><Left>f<Enter>");
  EXPECT_EQ(Edit("abcde", 5), "abcdf");
}

TEST_F(EditorTest, ControlCharactersShowAsLettersInTheControlAttribute) {
  Type("<Ctrl+P><Ctrl+A><Enter>");
  EXPECT_EQ(Edit("", 10), "\x01");
  // Character 01h is shown as 01h + 40h, the letter A, while the text itself keeps the control
  // code.
  EXPECT_EQ(bios.CharAt(2, 10), 'A');
  EXPECT_EQ(bios.AttrAt(2, 10), 0x4E);
  // With the same attribute for both, Ctrl-P does nothing and Ctrl-A moves a word left.
  Type("<Ctrl+P><Ctrl+A>x<Enter>");
  bool escaped = false;
  std::string text = "ab";
  // The word-left command puts the cursor before the a, so x is inserted there.
  ed.EditText("Name: ", 3, 5, 10, 0x07, 0x1F, 0x1F, escaped, text);
  EXPECT_EQ(text, "xab");
}

TEST_F(EditorTest, EscapeGivesBackTheTextPassedIn) {
  Type("zz<Backspace>q<Esc>");
  bool escaped = false;
  // The typed text is dropped, but the text passed in is still trimmed on its way back.
  EXPECT_EQ(Edit("  abc ", 20, &escaped), "abc");
  EXPECT_TRUE(escaped);
  EXPECT_EQ(ed.LastEditCommand, CmdQuit);
  Type("<Break>");  // Ctrl-Break quits too, and never raises Ctrl-C
  EXPECT_EQ(Edit("abc", 20, &escaped), "abc");
  EXPECT_TRUE(escaped);
  EXPECT_EQ(bios.ctrl_c_calls, 0);
}

TEST_F(EditorTest, LongTextsScrollInsideTheVisibleCells) {
  ed.VisibleLimit = 5;
  std::vector<uint16_t> cursor_at_read;
  ed.EditKeyReader = [&] {
    cursor_at_read.push_back(s.CursorPosAbs());
    return s.ReadKeyCode();
  };
  // Eight characters and the cursor cell need nine places. With five cells the view starts at the
  // e and shows "efgh" and a blank, with the cursor in the fifth cell, column 15.
  Type("abcdefgh<Enter>");
  EXPECT_EQ(Edit("", 20), "abcdefgh");
  // The zero character in the sixth cell shows that nothing was drawn beyond the limit.
  EXPECT_EQ(FieldText(6), std::string("efgh ") + '\0');  // only five cells are used
  EXPECT_EQ(cursor_at_read.back(), 0x030F);
  Type("<Home><Enter>");
  Edit("abcdefgh", 20);
  EXPECT_EQ(FieldText(5), "abcde");
}

// The settings stay on the one editor from step to step, so each has to be switched off before the
// next is tried.
TEST_F(EditorTest, SettingsChangeWhatIsShownAndEntered) {
  ed.MaskInput = true;
  ed.MaskChar = '*';
  Type("pw<Enter>");
  EXPECT_EQ(Edit("", 8), "pw");
  EXPECT_EQ(FieldText(4), "**  ");
  ed.MaskInput = false;
  ed.UpperCaseInput = true;
  // 84h and 8Eh are the small and capital a with diaeresis in code page 437, so capitals are not
  // limited to ASCII.
  Type("ab\x84<Enter>");
  EXPECT_EQ(Edit("", 8), "AB\x8E");
  ed.UpperCaseInput = false;
  ed.ClearOnFirstChar = false;
  ed.CursorAtEnd = false;
  ed.TrimResult = false;
  // The cursor starts in front of the text and nothing is cleared, so x is inserted before "ab ",
  // whose trailing blank survives without trimming.
  Type("x<Enter>");
  EXPECT_EQ(Edit("ab ", 8), "xab ");
  // In overtype the same x replaces the a instead of pushing it along.
  ed.StartInInsert = false;
  Type("x<Enter>");
  EXPECT_EQ(Edit("ab", 8), "xb");
}

TEST_F(EditorTest, EditingRestoresCursorAndBreakButKeepsTheInsertState) {
  s.CursorToAbs(70, 20);
  s.SetCursorShape(6, 7);
  s.state.BreakEnabled = true;
  // It starts out true, so the later check passes only if the reader really ran while Ctrl-Break
  // was off.
  bool break_during = true;
  ed.EditKeyReader = [&] {
    break_during = s.state.BreakEnabled;
    return s.ReadKeyCode();
  };
  Type("<Ins><Enter>");
  Edit("abc");
  EXPECT_FALSE(break_during);
  EXPECT_TRUE(s.state.BreakEnabled);
  // Row 20 is 14h and column 70 is 46h, the position set before the edit.
  EXPECT_EQ(s.CursorPosAbs(), 0x1446);
  EXPECT_EQ(s.CursorShape(), 0x0607);
  EXPECT_EQ(mem().Read8(pc::bda::At(pc::bda::kShiftFlags)) & 0x80, 0);  // left in overtype
  // Bit 7 of the shift flags is the insert state. The next edit turns it on again, since a field
  // starts in insert mode by default.
  Type("<Enter>");
  Edit("abc");
  EXPECT_EQ(mem().Read8(pc::bda::At(pc::bda::kShiftFlags)) & 0x80, 0x80);
}

TEST_F(EditorTest, MaximumAbove254IsTaken254AndHelpGetsItsArguments) {
  // The last six of the 260 characters arrive at a full field and are ignored.
  Type(std::string(260, 'x') + "<Enter>");
  EXPECT_EQ(Edit("", 255).size(), 254u);
  int calls = 0;
  ed.EditHelpTopic = 77;
  // The help routine runs in the middle of the edit, which goes on afterwards until Enter.
  ed.EditHelpRoutine = [&](uint8_t unit, pc::FarPtr context, uint16_t topic) {
    ++calls;
    EXPECT_EQ(unit, 2);
    EXPECT_TRUE(context.IsNull());
    EXPECT_EQ(topic, 77);
  };
  Type("<F1><Enter>");
  Edit("abc");
  EXPECT_EQ(calls, 1);
}

TEST_F(EditorTest, AChangedTableInMemoryChangesTheKeysObeyed) {
  // "#" accepts, Esc is no longer bound.
  const std::vector<uint8_t> table = {2, '#', CmdAccept, 2, 0x08, CmdDelLeft, 0};
  mem().WriteBytes(ed.EditKeyTable, table);
  // Esc and Enter are unbound here and have no effect, Backspace takes the c away again, and #
  // ends the edit without entering the text.
  Type("ab<Esc><Enter>c<Backspace>#");
  bool escaped = true;
  EXPECT_EQ(Edit("", 10, &escaped), "ab");
  EXPECT_FALSE(escaped);
}

}  // namespace
}  // namespace screen::testing
