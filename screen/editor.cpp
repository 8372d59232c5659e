// Text fields of the line editor.
#include "screen/editor.h"

#include "pc/abi/bda.h"
#include "screen/strings.h"

namespace screen {

namespace {
constexpr uint8_t kInsertState = 0x80;  // bit of the BIOS keyboard flags 0040:0017
// One below 255, so that a field with its extra end cell still takes at most 255 cells.
constexpr size_t kMaxEditLength = 254;

bool IsBlank(char c) { return c == ' '; }

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
}  // namespace

// The editing state that EditText, Execute and DrawField share. `p` is the 1-based cursor position
// in `text` and runs from 1 to text.size() + 1, the place right after the last character. `offset`
// counts the characters scrolled out on the left, so screen cell i shows character offset + i.
struct LineEditor::Field {
  std::string given;  // the text passed in, cut to the maximum
  std::string text;
  size_t max = 0, shown = 0;
  size_t p = 1, offset = 0;
  uint8_t row = 0, start = 0;
  VideoAttr text_attr = 0, ctrl_attr = 0;
  bool insert = true, escaped = false;
};

LineEditor::LineEditor(Screen& screen, Mouse& mouse, pc::FarPtr key_table)
    : EditKeyTable(key_table), EditKeyReader([&screen] { return screen.ReadKeyCode(); }),
      scr_(screen), mouse_(mouse) {}

void LineEditor::Put(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr) {
  if (WindowRelative) {
    scr_.WriteInWindow(s, row, column, attr);
  } else {
    scr_.WriteAt(s, row, column, attr);
  }
}

// The mouse driver keeps the cell under its text cursor and puts it back when the cursor goes, so
// text written beneath a visible cursor would be spoiled. The cursor comes back only if it was on
// before.
void LineEditor::PutWithMouseHidden(std::string_view s, uint8_t row, uint8_t column,
                                    VideoAttr attr) {
  const bool shown = mouse_.MouseVisible;
  mouse_.MouseHideCursor();
  Put(s, row, column, attr);
  if (shown) mouse_.MouseShowCursor();
}

LineEditor::Saved LineEditor::SaveAndStopBreak() {
  Saved saved;
  scr_.SaveCursor(saved.cursor_pos, saved.cursor_shape);
  saved.break_enabled = scr_.state.BreakEnabled;
  scr_.state.BreakEnabled = false;
  saved.mouse_shown = mouse_.MouseVisible;
  return saved;
}

void LineEditor::Restore(const Saved& saved) {
  scr_.state.BreakEnabled = saved.break_enabled;
  scr_.RestoreCursor(saved.cursor_pos, saved.cursor_shape);
  ShowMouseAsBefore(saved.mouse_shown);
}

void LineEditor::ShowMouseAsBefore(bool shown) {
  if (shown) {
    mouse_.MouseShowCursor();
  } else {
    mouse_.MouseHideCursor();
  }
}

void LineEditor::PlaceCursor(uint8_t row, uint8_t column) {
  if (WindowRelative) {
    scr_.CursorTo(column, row);
  } else {
    scr_.CursorToAbs(column, row);
  }
}

// Keeps the cursor shape and the BIOS Insert bit in step with the editor's own mode, so whoever
// reads the keyboard flags sees the same state.
void LineEditor::ShowMode(bool insert) {
  pc::Memory& mem = scr_.machine().mem();
  const pc::FarPtr flags = pc::bda::At(pc::bda::kShiftFlags);
  if (insert) {
    scr_.HalfCursor();
    mem.Write8(flags, uint8_t(mem.Read8(flags) | kInsertState));
  } else {
    scr_.UnderlineCursor();
    mem.Write8(flags, uint8_t(mem.Read8(flags) & ~kInsertState));
  }
}

void LineEditor::DrawField(const Field& f) {
  const bool shown = mouse_.MouseVisible;
  mouse_.MouseHideCursor();
  // Cells are written one at a time because a control character may need another attribute than
  // its neighbours.
  for (size_t i = 1; i <= f.shown; ++i) {
    const size_t at = f.offset + i;
    const bool in_text = at <= f.text.size();
    uint8_t c;
    VideoAttr attr = f.text_attr;
    if (MaskInput) {
      // A mask char for each character in view: in a scrolled field the cell
      // after the text stays a pad cell, as it does unmasked.
      c = in_text ? MaskChar : FieldPadChar;
    } else {
      c = in_text ? uint8_t(f.text[at - 1]) : FieldPadChar;
      if (c < 0x20) {
        attr = f.ctrl_attr;
        // Setting 40h turns a control code into its letter: 01h becomes 41h, "A".
        if (CtrlAsLetters) c |= 0x40;
      }
    }
    const char ch = char(c);
    Put(std::string_view(&ch, 1), f.row, uint8_t(f.start + i - 1), attr);
  }
  if (shown) mouse_.MouseShowCursor();
}

uint8_t LineEditor::ReadEditCommand() {
  const bool report = mouse_.MouseKeyReport;
  // Mouse reports are on only while a command is read; the earlier setting returns right after, so
  // other readers of the keyboard keep theirs.
  if (MouseKeys) mouse_.MouseKeyReport = true;
  const uint8_t command = ReadCommand(scr_.machine().mem(), EditKeyTable, EditKeyReader,
                                      LastEditKey, LettersAsCtrl);
  mouse_.MouseKeyReport = report;
  return command;
}

// Carries out one command; true when editing ends.
bool LineEditor::Execute(Field& f, uint8_t command, uint8_t c) {
  std::string& t = f.text;
  const size_t len = t.size();
  auto restart = [&] {
    t = f.given;
    f.p = CursorAtEnd ? t.size() + 1 : 1;
  };
  switch (command) {
    case CmdChar:
      // Overtype replaces under the cursor and appends at the end of the text. Insert shifts the
      // rest right and is ignored once the text holds `max` characters.
      if (!f.insert) {
        if (f.p <= f.max) {
          if (f.p <= len) {
            t[f.p - 1] = char(c);
          } else {
            t.push_back(char(c));
          }
          ++f.p;
        }
      } else if (len < f.max) {
        t.insert(f.p - 1, 1, char(c));
        ++f.p;
      }
      return false;
    case CmdAccept: return true;
    // Quitting also puts the given text back, so the caller gets that and not the half-edited one.
    case CmdQuit:
      restart();
      f.escaped = true;
      return true;
    case CmdRestore: restart(); return false;
    case CmdHome: f.p = 1; return false;
    case CmdEnd: f.p = len + 1; return false;
    case CmdLeft:
      if (f.p > 1) --f.p;
      return false;
    case CmdRight:
      if (f.p <= len) ++f.p;
      return false;
    // Steps back over blanks, then over the word, one place too far, and forward again. In "ab cd"
    // with p = 4, p goes to 3, 2, 1, 0 and ends at 1. The test p >= 1 comes first so that t[p - 1]
    // is not read at p = 0.
    case CmdWordLeft:
      if (f.p > 1) {
        --f.p;
        while (f.p >= 1 && (f.p > len || IsBlank(t[f.p - 1]))) --f.p;
        while (f.p >= 1 && !IsBlank(t[f.p - 1])) --f.p;
        ++f.p;
      }
      return false;
    case CmdWordRight:
      if (f.p <= len) {
        ++f.p;
        while (f.p <= len && !IsBlank(t[f.p - 1])) ++f.p;
        while (f.p <= len && IsBlank(t[f.p - 1])) ++f.p;
      }
      return false;
    case CmdDelLeft:
      if (f.p > 1) {
        --f.p;
        t.erase(f.p - 1, 1);
        // Scrolls back along with the deletion when the view reaches the end of the text. With 5
        // cells, 10 characters, p = 11 and offset = 6, the result is p = 10 and offset = 5: the
        // cursor stays in its cell and hidden text moves in from the left.
        if (f.offset > 0 && f.offset + f.shown >= t.size()) --f.offset;
      }
      return false;
    case CmdDelChar:
      if (f.p <= len) t.erase(f.p - 1, 1);
      return false;
    case CmdDelToEnd: t.resize(f.p - 1); return false;
    case CmdDelToStart:
      t.erase(0, f.p - 1);
      f.p = 1;
      return false;
    case CmdDelLine:
      t.clear();
      f.p = 1;
      return false;
    // Removes the rest of the word and the blanks behind it: in "ab cd" at p = 1, q stops at 4 and
    // "cd" remains. On a blank only the run of blanks goes.
    case CmdDelWord:
      if (f.p <= len) {
        size_t q = f.p;
        if (!IsBlank(t[q - 1]))
          while (q <= len && !IsBlank(t[q - 1])) ++q;
        while (q <= len && IsBlank(t[q - 1])) ++q;
        t.erase(f.p - 1, q - f.p);
      }
      return false;
    case CmdInsToggle:
      f.insert = !f.insert;
      ShowMode(f.insert);
      return false;
    case CmdHelp:
      if (EditHelpRoutine) EditHelpRoutine(2, pc::FarPtr{}, EditHelpTopic);
      return false;
    default:
      // User exit commands end editing with the text kept; the caller tells them apart by
      // LastEditCommand. Other codes do nothing.
      return command >= CmdUserExitFirst && command <= CmdUserExitLast;
  }
}

void LineEditor::EditText(std::string_view prompt, uint8_t row, uint8_t column,
                          uint8_t max_length, VideoAttr prompt_attr, VideoAttr text_attr,
                          VideoAttr ctrl_attr, bool& escaped, std::string& text) {
  Field f;
  f.max = std::min<size_t>(max_length, kMaxEditLength);
  const size_t field_length = ExtraEndCell ? f.max + 1 : f.max;
  // With max_length 20 and the extra cell the field has 21 cells; a VisibleLimit of 10 shows 10 of
  // them and the rest scrolls.
  f.shown = (VisibleLimit != 0 && VisibleLimit < field_length) ? VisibleLimit : field_length;
  f.row = row;
  f.text_attr = text_attr;
  f.ctrl_attr = ctrl_attr;

  const Saved saved = SaveAndStopBreak();
  prompt = prompt.substr(0, kMaxString);
  PutWithMouseHidden(prompt, row, column, prompt_attr);
  f.start = uint8_t(column + prompt.size());

  f.given = text.substr(0, f.max);
  f.text = f.given;
  f.p = CursorAtEnd ? f.text.size() + 1 : 1;
  f.insert = StartInInsert;
  ShowMode(f.insert);

  // Brings the cursor into range and scrolls just far enough to show it. With 10 cells shown,
  // offset 0 and p = 11, the offset becomes 1 and the cursor sits in the last cell. Without the
  // extra cell, p = max + 1 after the last character is pulled back to max.
  auto settle = [&] {
    const size_t last = ExtraEndCell ? f.max + 1 : std::max<size_t>(f.max, 1);
    if (f.p > last) f.p = last;
    if (f.p > f.offset + f.shown) {
      f.offset = f.p - f.shown;
    } else if (f.p < f.offset + 1) {
      f.offset = f.p - 1;
    }
  };
  for (bool first = true, done = false; !done; first = false) {
    settle();
    DrawField(f);
    PlaceCursor(row, uint8_t(f.start + f.p - 1 - f.offset));
    uint8_t command = ReadEditCommand();
    // Stored before a literal is turned into CmdChar, so the caller sees the command as it came
    // from the key table.
    LastEditCommand = command;
    if (command == CmdLiteral) {
      if (ctrl_attr == text_attr && CtrlAsLetters) {
        command = CmdNone;  // a control character would look like a letter
      } else {
        // The block cursor shows that the next key is taken as it is, past the key table; ShowMode
        // then brings the usual shape back.
        scr_.FullBlockCursor();
        LastEditKey = EditKeyReader();
        command = CmdChar;
        ShowMode(f.insert);
      }
    }
    uint8_t c = uint8_t(LastEditKey);
    if (command == CmdChar && UpperCaseInput) c = UpperChar(c);
    // Typing as the very first command replaces the given text; any other first command, such as a
    // cursor movement, keeps it for editing.
    if (first && ClearOnFirstChar && command == CmdChar) {
      f.text.clear();
      f.p = 1;
      f.offset = 0;
    }
    done = Execute(f, command, c);
  }
  settle();
  DrawField(f);

  // Trimming comes after the last drawing, so blanks cut from the result can still stand on the
  // screen. The text is written back after an escape too.
  text = TrimResult ? Trimmed(f.text) : f.text;
  escaped = f.escaped;
  Restore(saved);
}

}  // namespace screen
