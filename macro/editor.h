// The macro editor: a macro's keystrokes as a flowing line of key texts in
// a framed window, edited by inserting, overwriting and deleting keys.
//
// The editing keys are keystrokes a macro may need too, so two modes follow
// Scroll Lock: in Command mode the editing keys edit and every other key is
// typed into the macro; in Literal mode every key is typed.
//
// Layout: keys follow one another from the first column of the text area;
// a key that would end in or beyond its last column starts the next line,
// so the last column stays blank. Positions are computed by one walk over
// the keys whose last step is cached, so drawing and moving through a list
// of 1000 keys stays linear.
#pragma once

#include <cstdint>
#include <vector>

#include "macro/key_text.h"
#include "pc/core/far_ptr.h"
#include "pc/program/program_heap.h"
#include "screen/screen.h"

namespace macro {

using pc::FarPtr;

struct EditResult {
  FarPtr list;    // the work list
  bool modified;
};

class MacroEditor {
 public:
  MacroEditor(screen::Screen& s, pc::dos::ProgramHeap& heap, const KeyTextWidths& widths)
      : s_(s), heap_(heap), widths_(widths) {}

  // Takes the work list's memory from the heap; false when there is none.
  bool Start();
  // The work list: a KeyList of up to 1000 keys, shared with the other
  // users of a key buffer; it keeps the last edited keys.
  FarPtr WorkList{};

  // Edits a copy of `list` in the window with frame corners (left, top) and
  // (right, bottom); returns the work list and whether it was changed.
  EditResult EditKeyList(KeyCode trigger, FarPtr list, uint8_t left, uint8_t top, uint8_t right,
                         uint8_t bottom, screen::VideoAttr text_attr, screen::VideoAttr frame_attr);

 private:
  struct Place {
    uint16_t line;   // logical line, from 1
    uint8_t column;  // screen column
  };
  // Where key i (1..count) is drawn.
  Place KeyPlace(uint16_t i);
  // The position of cursor index p: right after key p - 1.
  Place CursorPlace(uint16_t p);
  uint16_t FirstKeyOnLine(uint16_t line);
  void ForgetPlaces() { cache_ = {0, {1, 0}}; }

  // Drawing.
  void DrawHeader(KeyCode trigger);
  void DrawModes();
  void DrawFrom(uint16_t first_key);
  void DrawLine(uint16_t line);
  void BlankLine(uint16_t line, uint8_t from_column);
  void PlaceCursor();
  void ScrollToCursor();
  void ScrollUp();
  void ScrollDown();
  uint8_t RowOf(uint16_t line) const { return uint8_t(top_ + 1 + (line - first_line_)); }

  // Editing.
  bool HandleCommand(KeyCode key, bool& done);
  void Type(KeyCode key);
  void DeleteAt(uint16_t p);
  void MoveUp();
  void MoveDown();
  KeyCode WaitForKey();
  bool LiteralMode();

  screen::Screen& s_;
  pc::dos::ProgramHeap& heap_;
  const KeyTextWidths& widths_;

  // The edit in progress.
  std::vector<KeyCode> original_;  // the caller's list, for Esc
  std::vector<KeyCode> keys_;
  uint16_t cursor_ = 1;
  bool insert_ = true;
  bool literal_ = false;
  bool modified_ = false;
  uint8_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  screen::VideoAttr text_attr_ = 0, frame_attr_ = 0;
  uint16_t first_line_ = 1, last_line_ = 1;
  struct Cached {
    uint16_t index;  // the key whose place is cached; 0 before the first
    Place place;
  } cache_{0, {1, 0}};
};

}  // namespace macro
