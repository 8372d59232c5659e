// The line editor unit (BWEDIT): one line of input at a fixed place on the
// screen, a prompt followed by an editing field. Text fields with cursor and
// word movement, deletion, insert/overtype and horizontal scrolling; number
// fields that check syntax and range; a one-character question restricted
// to a set of answers; a yes/no question with a default.
//
// Keys become commands through the key command table in PC memory (see
// edit_keys.h). How editing ended is left in LastEditCommand.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/edit_keys.h"
#include "screen/mouse.h"
#include "screen/screen.h"

namespace screen {

using CharSet = std::bitset<256>;

class LineEditor {
 public:
  // `key_table`: the table behind the marker in the program's image.
  LineEditor(Screen& screen, Mouse& mouse, pc::FarPtr key_table);

  pc::FarPtr EditKeyTable;

  // Settings.
  bool UpperCaseInput = false;
  bool CursorAtEnd = true;
  bool TrimResult = true;
  bool StartInInsert = true;
  uint8_t VisibleLimit = 0;
  bool ClearOnFirstChar = true;
  bool MaskInput = false;
  uint8_t MaskChar = 0x07;
  bool CtrlAsLetters = true;
  uint8_t FieldPadChar = ' ';
  bool ExtraEndCell = true;
  bool EchoAnswer = false;
  bool HideCursorOnAsk = false;
  bool WindowRelative = false;
  bool MouseKeys = false;
  bool LettersAsCtrl = true;
  // Pseudo-keys E9h..EFh as keys, for AskChar.
  std::array<KeyCode, 7> MouseKeyMap = {0x011B, 0x011B, 0x011B, 0x011B, 0x3B00, 0x011B, 0x1C0D};

  // Exposed state.
  KeyReader EditKeyReader;  // ReadKeyCode of the screen unit at start-up
  // Called by CmdHelp with the unit code 2, a null pointer and EditHelpTopic.
  std::function<void(uint8_t unit, pc::FarPtr context, uint16_t topic)> EditHelpRoutine;
  uint16_t EditHelpTopic = 0;
  uint8_t LastEditCommand = CmdNone;
  KeyCode LastEditKey = 0;

  void EditText(std::string_view prompt, uint8_t row, uint8_t column, uint8_t max_length,
                VideoAttr prompt_attr, VideoAttr text_attr, VideoAttr ctrl_attr, bool& escaped,
                std::string& text);
  void EditLong(std::string_view prompt, uint8_t row, uint8_t column, uint8_t width,
                VideoAttr prompt_attr, VideoAttr text_attr, int32_t low, int32_t high,
                bool& escaped, int32_t& value);
  void EditWord(std::string_view prompt, uint8_t row, uint8_t column, uint8_t width,
                VideoAttr prompt_attr, VideoAttr text_attr, uint16_t low, uint16_t high,
                bool& escaped, uint16_t& value);
  void AskChar(std::string_view prompt, uint8_t row, uint8_t column, VideoAttr attr,
               const CharSet& allowed, uint8_t& answer);
  bool AskYesNo(std::string_view prompt, uint8_t row, uint8_t column, VideoAttr attr,
                uint8_t default_answer);

 private:
  struct Field;
  void Put(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr);
  void PutWithMouseHidden(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr);
  // What a field or a question changes and gives back when it ends: the
  // cursor, Ctrl-Break (off while it runs) and the mouse cursor.
  struct Saved {
    uint16_t cursor_pos = 0, cursor_shape = 0;
    bool break_enabled = false, mouse_shown = false;
  };
  Saved SaveAndStopBreak();
  void Restore(const Saved& saved);
  void ShowMouseAsBefore(bool shown);
  void PlaceCursor(uint8_t row, uint8_t column);
  void ShowMode(bool insert);
  void DrawField(const Field& f);
  uint8_t ReadEditCommand();
  bool Execute(Field& f, uint8_t command, uint8_t c);

  Screen& scr_;
  Mouse& mouse_;
};

// The number syntax of EditLong: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, nothing after, within a
// signed 32-bit value.
bool ParseLong(std::string_view text, int32_t& value);

}  // namespace screen
