// The macro editor's layout: key places and cursor positions by one cached
// walk, drawing from a key or a line, and scrolling by one line.
#include <string>

#include "macro/editor.h"

namespace macro {

// The walk's state after key `index` (0 = before the first key): its line
// and the column where the next key would start.
MacroEditor::Place MacroEditor::CursorPlace(uint16_t p) {
  const uint16_t before = uint16_t(p - 1);
  if (before == 0) return {1, uint8_t(left_ + 1)};
  if (cache_.index == 0 || cache_.index > before) {
    cache_ = {0, {1, uint8_t(left_ + 1)}};
  }
  while (cache_.index < before) {
    const uint16_t i = uint16_t(cache_.index + 1);
    const Place at = KeyPlace(i);
    cache_ = {i, {at.line, uint8_t(at.column + widths_.Of(keys_[i - 1]))}};
  }
  return cache_.place;
}

MacroEditor::Place MacroEditor::KeyPlace(uint16_t i) {
  const Place start = CursorPlace(i);
  const int width = widths_.Of(keys_[i - 1]);
  // A key that would end in or beyond the last column starts the next line.
  if (start.column + width - 1 >= right_ - 1) return {uint16_t(start.line + 1), uint8_t(left_ + 1)};
  return start;
}

uint16_t MacroEditor::FirstKeyOnLine(uint16_t line) {
  const uint16_t count = uint16_t(keys_.size());
  uint16_t i = 1;
  // Start from the cached step when it lies on an earlier line.
  if (cache_.index != 0 && cache_.place.line < line) i = uint16_t(cache_.index + 1);
  for (; i <= count; ++i)
    if (KeyPlace(i).line >= line) break;
  return i;
}

void MacroEditor::BlankLine(uint16_t line, uint8_t from_column) {
  if (line < first_line_ || line > last_line_ || from_column > right_ - 1) return;
  s_.WriteAt(std::string(size_t(right_ - from_column), ' '), RowOf(line), from_column, text_attr_);
}

void MacroEditor::DrawFrom(uint16_t first_key) {
  const uint16_t count = uint16_t(keys_.size());
  Place next = CursorPlace(first_key);  // where key first_key would start
  for (uint16_t i = first_key; i <= count; ++i) {
    const Place at = KeyPlace(i);
    if (at.line > next.line) BlankLine(next.line, next.column);  // the key wrapped
    if (at.line > last_line_) return;
    const KeyText t = KeyToText(keys_[i - 1]);
    if (at.line >= first_line_) s_.WriteAt(t.text, RowOf(at.line), at.column, t.special ? frame_attr_ : text_attr_);
    next = {at.line, uint8_t(at.column + t.text.size())};
  }
  BlankLine(next.line, next.column);
  for (uint16_t line = uint16_t(next.line + 1); line <= last_line_; ++line) BlankLine(line, uint8_t(left_ + 1));
}

void MacroEditor::DrawLine(uint16_t line) {
  const uint16_t count = uint16_t(keys_.size());
  uint16_t i = FirstKeyOnLine(line);
  uint8_t column = uint8_t(left_ + 1);
  for (; i <= count; ++i) {
    const Place at = KeyPlace(i);
    if (at.line != line) break;
    const KeyText t = KeyToText(keys_[i - 1]);
    s_.WriteAt(t.text, RowOf(line), at.column, t.special ? frame_attr_ : text_attr_);
    column = uint8_t(at.column + t.text.size());
  }
  BlankLine(line, column);
}

void MacroEditor::ScrollUp() {
  s_.ScrollUpRect(uint8_t(left_ + 1), uint8_t(top_ + 1), uint8_t(right_ - 1), uint8_t(bottom_ - 1), 1);
  ++first_line_;
  ++last_line_;
  DrawLine(last_line_);
}

void MacroEditor::ScrollDown() {
  s_.ScrollDownRect(uint8_t(left_ + 1), uint8_t(top_ + 1), uint8_t(right_ - 1), uint8_t(bottom_ - 1), 1);
  --first_line_;
  --last_line_;
  DrawLine(first_line_);
}

void MacroEditor::ScrollToCursor() {
  while (CursorPlace(cursor_).line > last_line_) ScrollUp();
  while (CursorPlace(cursor_).line < first_line_) ScrollDown();
}

void MacroEditor::PlaceCursor() {
  const Place p = CursorPlace(cursor_);
  s_.CursorToAbs(p.column, RowOf(p.line));
}

}  // namespace macro
