// The screen reader hot-key pop-up: the user walks a block cursor over the
// screen, marks a rectangle with Enter (top left) and Enter again (bottom
// right), and the rectangle's text becomes a macro that types it, one row
// after another with Enter between them.
#include <algorithm>
#include <vector>

#include "keylo/commands.h"
#include "keylo/keylo.h"
#include "macro/key_text.h"

namespace keylo {

namespace {
constexpr uint16_t kNotSavedMs = 1000;
constexpr uint8_t kTabWidth = 8, kPageRows = 5;
constexpr uint8_t kBackspaceChar = 0x08, kTabChar = 0x09, kEnterChar = 0x0D, kSpaceChar = 0x20;

// Scan codes of the keys without a character.
enum : uint8_t {
  kScanShiftTab = 0x0F,
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanCtrlLeft = 0x73,
  kScanCtrlRight = 0x74,
  kScanCtrlEnd = 0x75,
  kScanCtrlPgDn = 0x76,
  kScanCtrlHome = 0x77,
  kScanCtrlPgUp = 0x84,
};

// The walk over the screen and the marked block, shown in the highlight
// attribute; what the block uncovers is copied back from the saved screen.
class Reader {
 public:
  Reader(Keylo& k, uint8_t rows) : k_(k), rows_(rows) {
    column_ = std::clamp<uint8_t>(k.scr->CursorColumnAbs(), 1, kColumns);
    row_ = std::clamp<uint8_t>(k.scr->CursorRowAbs(), 1, rows);
  }

  // Runs until Esc or the second Enter; true when a block was accepted.
  bool Walk() {
    k_.scr->FullBlockCursor();
    for (;;) {
      k_.scr->CursorToAbs(column_, row_);
      const KeyCode key = k_.scr->ReadKeyCode();
      const uint8_t c = uint8_t(key);
      if (c == kEscChar) return false;
      if (c == kEnterChar) {
        if (marking_) return true;
        marking_ = true;
        mark_column_ = column_;
        mark_row_ = row_;
        k_.scr->PaintAttrAt(1, row_, column_, k_.HighlightAttr);
        continue;
      }
      if (c == kBackspaceChar) {
        MoveTo(column_ - 1, row_);
      } else if (c == kSpaceChar) {
        MoveTo(column_ + 1, row_);
      } else if (c == kTabChar) {
        MoveTo(NextTabStop(), row_);
      } else if (c == 0 || c == 0xE0) {
        Extended(uint8_t(key >> 8));
      }
    }
  }

  // The block's text as keystrokes: each row without its trailing blanks,
  // an Enter after every row but the last, at most 1000 keys.
  std::vector<KeyCode> BlockKeys() {
    std::vector<KeyCode> keys;
    const uint8_t width = uint8_t(column_ - mark_column_ + 1);
    for (uint8_t row = mark_row_; row <= row_; ++row) {
      std::string text = k_.scr->ReadCharsAt(width, row, mark_column_);
      text.erase(text.find_last_not_of(' ') + 1);
      if (row != row_) text += char(kEnterChar);
      for (char ch : text) keys.push_back(macro::CharToKey(uint8_t(ch)));
    }
    if (keys.size() > macro::MaxMacroKeys) keys.resize(macro::MaxMacroKeys);
    return keys;
  }

 private:
  static constexpr uint8_t kColumns = 80;

  void Extended(uint8_t scan) {
    switch (scan) {
      case kScanLeft: MoveTo(column_ - 1, row_); break;
      case kScanRight: MoveTo(column_ + 1, row_); break;
      case kScanUp: MoveTo(column_, row_ - 1); break;
      case kScanDown: MoveTo(column_, row_ + 1); break;
      case kScanHome: MoveTo(1, row_); break;
      case kScanEnd: MoveTo(kColumns, row_); break;
      case kScanCtrlRight: MoveTo(NextTabStop(), row_); break;
      case kScanShiftTab:
      case kScanCtrlLeft: MoveTo(PreviousTabStop(), row_); break;
      case kScanPgUp: MoveTo(column_, row_ % kPageRows == 0 ? row_ - kPageRows : row_ - row_ % kPageRows); break;
      case kScanPgDn: MoveTo(column_, row_ + kPageRows - row_ % kPageRows); break;
      case kScanCtrlHome:
      case kScanCtrlPgUp: MoveTo(column_, 1); break;
      case kScanCtrlEnd:
      case kScanCtrlPgDn: MoveTo(column_, rows_); break;
      default: break;
    }
  }

  // Tab stops are columns 1, 9, 17, ...
  int NextTabStop() const { return (column_ - 1) / kTabWidth * kTabWidth + kTabWidth + 1; }
  int PreviousTabStop() const {
    const int at_or_before = (column_ - 1) / kTabWidth * kTabWidth + 1;
    return at_or_before == column_ ? column_ - kTabWidth : at_or_before;
  }

  // Walks towards the place one step at a time and stops at the first step
  // that would leave the screen or, while marking, pass the mark's row or
  // column.
  void MoveTo(int column, int row) {
    const int top = marking_ ? mark_row_ : 1, left = marking_ ? mark_column_ : 1;
    column = std::clamp(column, left, int(kColumns));
    row = std::clamp(row, top, int(rows_));
    while (column_ != column) StepColumn(column > column_ ? 1 : -1);
    while (row_ != row) StepRow(row > row_ ? 1 : -1);
  }

  void StepColumn(int delta) {
    if (marking_) {
      const uint8_t column = uint8_t(delta > 0 ? column_ + 1 : column_);
      for (uint8_t row = mark_row_; row <= row_; ++row) Cover(delta > 0, 1, row, column);
    }
    column_ = uint8_t(column_ + delta);
  }

  void StepRow(int delta) {
    if (marking_) {
      const uint8_t width = uint8_t(column_ - mark_column_ + 1);
      Cover(delta > 0, width, uint8_t(delta > 0 ? row_ + 1 : row_), mark_column_);
    }
    row_ = uint8_t(row_ + delta);
  }

  // Highlights cells the block now covers, or puts back those it left.
  void Cover(bool grow, uint8_t count, uint8_t row, uint8_t column) {
    if (grow) {
      k_.scr->PaintAttrAt(count, row, column, k_.HighlightAttr);
      return;
    }
    const uint16_t offset = uint16_t(((row - 1) * kColumns + column - 1) * 2);
    k_.scr->CopyCells(k_.PopupScreenSave.Plus(offset), FarPtr{k_.scr->state.ScreenSegment, offset}, count);
  }

  Keylo& k_;
  uint8_t rows_;
  uint8_t column_ = 1, row_ = 1;
  bool marking_ = false;
  uint8_t mark_column_ = 1, mark_row_ = 1;
};
}  // namespace

void ScreenReaderPopup(Keylo& k) {
  if (k.PopupActive) {
    k.Beep();
    return;
  }
  k.PopupActive = true;
  k.scr->RefreshScreenState();
  k.ChooseColours();
  const uint8_t rows = uint8_t(std::min<uint16_t>(k.MaxRows, k.scr->state.Rows));
  if (!k.ScreenSuitable()) {
    k.Beep();
    k.PopupActive = false;
    return;
  }
  k.manager->popups.DisablePopups();
  const bool playback = k.engine->PlaybackEnabled;
  k.engine->DisableMacros();
  uint16_t position = 0, shape = 0;
  k.scr->SaveCursor(position, shape);
  k.ScreenSaved = false;
  k.SaveScreen();

  Reader reader(k, rows);
  const bool accepted = reader.Walk();
  // The saved copy stays valid for the message box that may follow.
  k.scr->RestoreRect(1, 1, 80, rows, false, k.PopupScreenSave);
  if (accepted) {
    const std::vector<KeyCode> keys = reader.BlockKeys();
    k.m.mem().WriteKeyList(k.macro_editor->WorkList, keys);
    k.scr->HideCursor();
    KeyCode trigger = 0;
    if (ChooseTrigger(k, " Screen reader ", trigger)) {
      ReportMacroStored(k, k.engine->StoreMacro(trigger, k.macro_editor->WorkList, ""));
    } else {
      k.ShowBriefly("Macro not saved...", kNotSavedMs);
    }
    k.KeepMessageBox = false;
    k.CloseMessageBox();
  }
  k.ScreenSaved = false;
  k.scr->RestoreCursor(position, shape);
  k.manager->popups.EnablePopups();
  k.engine->PlaybackEnabled = playback;
  k.PopupActive = false;
}

}  // namespace keylo
