// The macro editor's session: opening, waiting for keys with the mode
// indicator following Scroll Lock, the command keys, typing and deleting.
#include <algorithm>
#include <string>

#include "macro/editor.h"
#include "macro/macro_table.h"
#include "pc/abi/bda.h"

namespace macro {

namespace {
constexpr uint8_t kScrollLockBit = 0x10;  // in the BIOS keyboard flags at 0040:0017
constexpr KeyCode kHighestTypedKey = 0xA500;  // above it the scan code has no name
constexpr uint8_t kHelpWidth = 71;
// " ←↑↓→ to move, ◄┘ to accept, <Esc> to cancel, <ScrollLock> for literal "
constexpr std::string_view kHelpLine =
    " \x1B\x18\x19\x1A to move, \x11\xD9 to accept, <Esc> to cancel, <ScrollLock> for literal ";
static_assert(kHelpLine.size() == kHelpWidth);

enum : uint8_t {
  kScanUp = 0x48,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanDown = 0x50,
  kScanIns = 0x52,
  kScanDel = 0x53,
};
}  // namespace

bool MacroEditor::Start() {
  if (!WorkList.IsNull()) return true;
  const std::optional<FarPtr> block = heap_.Allocate(uint32_t(pc::Memory::KeyListBytes(MaxMacroKeys)));
  if (!block) return false;
  WorkList = *block;
  s_.machine().mem().WriteKeyList(WorkList, {});
  return true;
}

bool MacroEditor::LiteralMode() {
  return (s_.machine().mem().Read8(pc::bda::At(pc::bda::kShiftFlags)) & kScrollLockBit) != 0;
}

void MacroEditor::DrawHeader(KeyCode trigger) {
  s_.WriteAt(" Macro: " + KeyToText(trigger).text + " ", top_, uint8_t(left_ + 2), text_attr_);
  const int width = right_ - left_ - 1;
  if (width >= kHelpWidth)
    s_.WriteAt(kHelpLine, bottom_, uint8_t(left_ + 2 + (width - kHelpWidth) / 2), text_attr_);
}

void MacroEditor::DrawModes() {
  if (right_ > left_ + 22) {  // a window too narrow for the indicators goes without them
    s_.WriteAt(literal_ ? " Literal " : " Command ", top_, uint8_t(right_ - 22), text_attr_);
    s_.WriteAt(insert_ ? "  Insert  " : " Overtype ", top_, uint8_t(right_ - 11), text_attr_);
  }
  if (insert_) {
    s_.HalfCursor();
  } else {
    s_.UnderlineCursor();
  }
}

EditResult MacroEditor::EditKeyList(KeyCode trigger, FarPtr list, uint8_t left, uint8_t top,
                                    uint8_t right, uint8_t bottom, screen::VideoAttr text_attr,
                                    screen::VideoAttr frame_attr) {
  pc::Memory& mem = s_.machine().mem();
  original_ = list.IsNull() ? std::vector<KeyCode>{} : mem.ReadKeyList(list);
  if (original_.size() > MaxMacroKeys) original_.resize(MaxMacroKeys);
  keys_ = original_;
  modified_ = false;
  if (bottom < top + 2 || right < left + 2) {  // no text area to edit in
    if (!WorkList.IsNull()) mem.WriteKeyList(WorkList, keys_);
    return {WorkList, false};
  }
  left_ = left, top_ = top, right_ = right, bottom_ = bottom;
  text_attr_ = text_attr, frame_attr_ = frame_attr;
  uint16_t saved_position = 0, saved_shape = 0;
  s_.SaveCursor(saved_position, saved_shape);

  s_.DrawFrame(left, top, right, bottom, frame_attr, frame_attr, "");
  DrawHeader(trigger);
  insert_ = true;
  literal_ = LiteralMode();
  DrawModes();
  cursor_ = 1;
  first_line_ = 1;
  last_line_ = uint16_t(std::max(1, bottom - top - 1));
  ForgetPlaces();
  DrawFrom(1);

  for (bool done = false; !done;) {
    const KeyCode key = WaitForKey();
    if (LiteralMode() || !HandleCommand(key, done)) Type(key);
    ScrollToCursor();
  }
  s_.RestoreCursor(saved_position, saved_shape);
  if (!WorkList.IsNull()) mem.WriteKeyList(WorkList, keys_);
  return {WorkList, modified_};
}

KeyCode MacroEditor::WaitForKey() {
  PlaceCursor();
  while (!s_.KeyWaiting()) {
    const bool literal = LiteralMode();
    if (literal != literal_) {
      literal_ = literal;
      DrawModes();
      PlaceCursor();
    }
    s_.machine().WaitForEvent();
  }
  return s_.ReadKeyCode();
}

// The editing keys of Command mode; false for a key that is typed instead.
bool MacroEditor::HandleCommand(KeyCode key, bool& done) {
  const uint8_t c = uint8_t(key), scan = uint8_t(key >> 8);
  const uint16_t count = uint16_t(keys_.size());
  switch (c) {
    case 0x08:  // Backspace, Ctrl-H
      if (cursor_ > 1) {
        --cursor_;
        DeleteAt(cursor_);
      }
      return true;
    case 0x1B:  // Esc: the caller's list as it was
      keys_ = original_;
      modified_ = false;
      done = true;
      return true;
    case 0x0D:  // Enter
      done = true;
      return true;
    case 0x7F:  // Ctrl-Backspace: an empty list
      keys_.clear();
      cursor_ = 1;
      first_line_ = 1;
      last_line_ = uint16_t(std::max(1, bottom_ - top_ - 1));
      ForgetPlaces();
      DrawFrom(1);
      modified_ = true;
      return true;
    default:
      break;
  }
  if (c != 0x00 && c != 0xE0) return false;
  switch (scan) {
    case kScanLeft:
      if (cursor_ > 1) --cursor_;
      return true;
    case kScanRight:
      if (cursor_ <= count) ++cursor_;
      return true;
    case kScanUp:
      MoveUp();
      return true;
    case kScanDown:
      MoveDown();
      return true;
    case kScanIns:
      insert_ = !insert_;
      DrawModes();
      return true;
    case kScanDel:
      DeleteAt(cursor_);
      return true;
    default:
      return false;
  }
}

void MacroEditor::Type(KeyCode key) {
  const uint16_t count = uint16_t(keys_.size());
  if (key > kHighestTypedKey) return;
  if (count == MaxMacroKeys && (insert_ || cursor_ > count)) return;
  if (insert_ && cursor_ <= count) {
    keys_.insert(keys_.begin() + (cursor_ - 1), key);
  } else if (cursor_ <= count) {
    keys_[cursor_ - 1] = key;
  } else {
    keys_.push_back(key);  // the cursor was past the last key
  }
  if (cache_.index >= cursor_) ForgetPlaces();
  if (CursorPlace(uint16_t(cursor_ + 1)).line > last_line_) ScrollUp();
  DrawFrom(cursor_);
  if (cursor_ < MaxMacroKeys) ++cursor_;
  modified_ = true;
}

void MacroEditor::DeleteAt(uint16_t p) {
  if (p < 1 || p > keys_.size()) return;
  keys_.erase(keys_.begin() + (p - 1));
  if (cache_.index >= p) ForgetPlaces();
  DrawFrom(p);
  modified_ = true;
}

// Up: to the line above, at the cursor's column or the nearest index
// before it; from the first line, to key 1.
void MacroEditor::MoveUp() {
  const Place from = CursorPlace(cursor_);
  if (from.line == 1) {
    cursor_ = 1;
    return;
  }
  const uint16_t above = uint16_t(from.line - 1);
  const uint16_t last = uint16_t(keys_.size() + 1);
  uint16_t q = 2;
  for (; q <= last; ++q) {
    const Place p = CursorPlace(q);
    if ((p.line == above && p.column >= from.column) || p.line > above) break;
  }
  if (q > last) q = last;
  const Place found = CursorPlace(q);
  if (found.line == above && found.column == from.column) {
    cursor_ = q;
  } else if (CursorPlace(uint16_t(q - 1)).line < above) {
    cursor_ = q;
  } else {
    cursor_ = uint16_t(q - 1);
  }
}

// Down: right one index at a time until past the last key, or on a later
// line at or right of the starting column.
void MacroEditor::MoveDown() {
  const Place from = CursorPlace(cursor_);
  const uint16_t last = uint16_t(keys_.size() + 1);
  while (cursor_ < last) {
    ++cursor_;
    const Place p = CursorPlace(cursor_);
    if (p.line > from.line && p.column >= from.column) break;
  }
}

}  // namespace macro
