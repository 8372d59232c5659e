// RIREV's three pop-ups and the commands that close the help window: the
// screen checked and the colours chosen at every pop-up, the window placed
// away from the cursor, the topic for the word at the cursor, the topic
// shown last, the index, and moving the window.
#include <algorithm>
#include <cctype>

#include "viewer/rirev_program.h"

namespace viewer {

namespace {

constexpr HelpColors kColorSet = {0x71, 0x30, 0x71, 0x5E, 0x3B, 0x1F, 0x3E, 0x31};
constexpr HelpColors kMonoSet = {0x07, 0x07, 0x70, 0x70, 0x01, 0x70, 0x0F, 0x09};
constexpr HelpColors kBlackWhiteSet = {0x07, 0x07, 0x70, 0x70, 0x0F, 0x70, 0x0F, 0x07};
constexpr uint8_t kHelpIndexCommand = 13, kHelpLoadFile = 15, kHelpMove = 16;
constexpr pc::KeyCode kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
         });
}

bool StartsIgnoringCase(std::string_view name, std::string_view word) {
  return name.size() >= word.size() && SameIgnoringCase(name.substr(0, word.size()), word);
}

}  // namespace

void RirevProgram::Tone(uint16_t hz, uint16_t ms) {
  screen_->StartTone(hz);
  screen_->WaitMs(ms);
  screen_->StopTone();
}

HelpColors RirevProgram::ChooseColors() {
  if (settings_.black_white) return kBlackWhiteSet;
  const uint8_t mode = uint8_t(screen_->state.ModeWord);
  const bool mono_mode = mode == 2 || mode == 7;
  if (mono_mode && screen_->state.HerculesCard != screen::HerculesKind::InColorCard) return kMonoSet;
  return kColorSet;
}

// The screen as it is now; false (after a low tone) when the window cannot
// be shown on it. The height is cut to the screen's rows and the window kept
// on the screen.
bool RirevProgram::Prepare(bool place_away_from_cursor) {
  screen::Screen& s = *screen_;
  s.RefreshScreenState();
  const uint16_t columns = s.state.Columns, rows = s.state.Rows;
  if (!s.state.IsTextMode || columns < hw_->Width) {
    Tone(400, 200);
    return false;
  }
  hw_->Colors = ChooseColors();
  const uint8_t height = uint8_t(std::min<uint16_t>(settings_.help_height, rows));
  if (place_away_from_cursor) {
    const uint8_t column = s.CursorColumnAbs(), row = s.CursorRowAbs();
    left_ = column > columns / 2 ? 1 : uint8_t(columns - hw_->Width + 1);
    top_ = row > rows / 2 ? 1 : uint8_t(rows - height + 1);
  }
  left_ = uint8_t(std::clamp<int>(left_, 1, columns - hw_->Width + 1));
  top_ = uint8_t(std::clamp<int>(top_, 1, rows - height + 1));
  help_->PlaceHelp(*hw_, left_, top_, uint8_t(top_ + height - 1));
  return true;
}

void RirevProgram::Popup(PopupKind kind) {
  if (!hw_) {  // neither a new file nor the previous one could be opened
    Tone(400, 200);
    return;
  }
  uint16_t position = 0, shape = 0;
  screen_->SaveCursor(position, shape);
  if (Prepare(kind != PopupKind::Previous)) {
    switch (kind) {
      case PopupKind::Index:
        RunIndex();
        break;
      case PopupKind::Lookup: {
        uint16_t topic = help_->TopicAtScreen(*hw_, screen_->CursorColumnAbs(), screen_->CursorRowAbs(), true,
                                              SameIgnoringCase);
        if (topic == 0)
          topic = help_->TopicAtScreen(*hw_, screen_->CursorColumnAbs(), screen_->CursorRowAbs(), true,
                                       StartsIgnoringCase);
        if (topic == 0) {
          Tone(1100, 100);
          RunIndex();
        } else {
          ShowAndAct(topic);
        }
        break;
      }
      case PopupKind::Previous:
        if (!help_->ShowPrevious(*hw_)) {
          Tone(1100, 100);
        } else {
          while (ActOnClosing()) {
          }
        }
        break;
    }
    if (hw_) help_->HideHelp(*hw_);
  }
  screen_->RestoreCursor(position, shape);
}

void RirevProgram::RunIndex() {
  for (;;) {
    const uint16_t topic = help_->PickFromIndex(*hw_);
    if (topic == 0) return;
    if (!help_->ShowTopic(*hw_, topic)) {
      Tone(400, 200);
      return;
    }
    while (ActOnClosing()) {
    }
    if (help_->LastCommand() != kHelpIndexCommand) return;
  }
}

void RirevProgram::ShowAndAct(uint16_t topic) {
  if (!help_->ShowTopic(*hw_, topic)) {
    Tone(400, 200);
    return;
  }
  while (ActOnClosing()) {
  }
}

// Acts on the command that closed the topic; true when the topic is shown
// again and its closing command is to be looked at once more.
bool RirevProgram::ActOnClosing() {
  switch (help_->LastCommand()) {
    case kHelpMove:
      // Leaving for the move put the topic, its page and cross-reference
      // into the history; showing the previous topic takes them back out,
      // so the topic comes back as it was and the history as it was.
      MoveWindow();
      return help_->ShowPrevious(*hw_);
    case kHelpLoadFile:
      LoadHelpFile();
      return false;  // the pop-up ends; the next one shows the new file
    default:
      return false;
  }
}

// The arrow keys move the window by one cell within the screen; Enter or
// Esc ends the move.
void RirevProgram::MoveWindow() {
  static const std::string kTitle = std::string(" \x1B\x18\x19\x1A to move, ") + "\x11\xD9" + " to accept ";
  lib_->SetWindowTitle(hw_->Window, kTitle);
  const int columns = screen_->state.Columns, rows = screen_->state.Rows;
  for (;;) {
    const pc::KeyCode key = screen_->ReadKeyCode();
    if ((key & 0xFF) == 0x0D || (key & 0xFF) == 0x1B) break;
    int dx = 0, dy = 0;
    if (key == kUp) dy = -1;
    if (key == kDown) dy = 1;
    if (key == kLeft) dx = -1;
    if (key == kRight) dx = 1;
    const int left = left_ + dx, top = top_ + dy;
    if ((dx == 0 && dy == 0) || left < 1 || top < 1 || left + hw_->Width - 1 > columns ||
        top + hw_->Height - 1 > rows)
      continue;
    if (!lib_->ShiftTop(int16_t(dx), int16_t(dy))) continue;
    left_ = uint8_t(left);
    top_ = uint8_t(top);
  }
  help_->HideHelp(*hw_);
  help_->PlaceHelp(*hw_, left_, top_, uint8_t(top_ + hw_->Height - 1));
}


}  // namespace viewer
