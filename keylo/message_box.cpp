// The message box below the menu bar (rows 6-8, columns 5-76) and the
// questions asked in it; the colour sets; the screen save of a pop-up.
// On a screen that is not an 80-column text screen they draw nothing and
// wait for nothing.
#include <algorithm>

#include "keylo/keylo.h"

namespace keylo {

namespace {
constexpr size_t kMessageLimit = 80;
constexpr char kPressAnyKey[] = ". Press any key...";
constexpr uint8_t kTextRow = 7, kTextColumn = 7;
constexpr uint8_t kBell = 0x07;
}  // namespace

// Only the low byte of ModeWord counts. Modes 2 and 7 take the monochrome set unless EGA is
// active: mode 7 on another adapter gives text 0x07 and highlight 0x70, while mode 3 gives 0x0E
// and 0x1F.
void Keylo::ChooseColours() {
  const uint8_t mode = uint8_t(scr->state.ModeWord);
  const bool mono = (mode == 2 || mode == 7) && scr->state.ActiveAdapter != screen::AdapterType::Ega;
  AccentAttr = 0x0F;
  TextAttr = mono ? 0x07 : 0x0E;
  HighlightAttr = mono ? 0x70 : 0x1F;
}

bool Keylo::ScreenSuitable() const { return scr->state.IsTextMode && scr->state.Columns == 80; }

void Keylo::SaveScreen() {
  // The first copy stands until ScreenSaved is cleared, so a second box drawn over the first does
  // not save that one as background.
  if (ScreenSaved) return;
  const uint8_t rows = uint8_t(std::min<uint16_t>(MaxRows, scr->state.Rows));
  scr->SaveRect(1, 1, 80, rows, false, PopupScreenSave);
  ScreenSaved = true;
}

void Keylo::RestoreScreen() {
  const uint8_t rows = uint8_t(std::min<uint16_t>(MaxRows, scr->state.Rows));
  scr->RestoreRect(1, 1, 80, rows, false, PopupScreenSave);
  ScreenSaved = false;
}

void Keylo::ShowMessageBox(std::string_view title, std::string_view text) {
  if (!ScreenSuitable()) return;
  SaveScreen();
  scr->DrawFrame(kMessageLeft, kMessageTop, kMessageRight, kMessageBottom, TextAttr, AccentAttr, title);
  // Blanks the 70 columns between the borders (76 - 5 - 1), so a shorter message leaves nothing of
  // an earlier one.
  scr->WriteAt(std::string(kMessageRight - kMessageLeft - 1, ' '), kTextRow, kMessageLeft + 1, TextAttr);
  scr->WriteAt(text, kTextRow, kTextColumn, TextAttr);
}

// MessageRestore points at row 6 inside PopupScreenSave, so the rows come from the copy SaveScreen
// made. ScreenSaved stays set and the next box reuses that copy.
void Keylo::CloseMessageBox() {
  if (!ScreenSuitable() || KeepMessageBox) return;
  scr->RestoreRect(1, kMessageTop, 80, kMessageBottom, false, MessageRestore);
}

KeyCode Keylo::AskKey(std::string_view title, std::string_view text) {
  if (!ScreenSuitable()) return 0;
  ShowMessageBox(title, text);
  const bool playback = engine->PlaybackEnabled;
  // A macro trigger pressed as the answer must arrive as itself, not expanded; the earlier
  // playback state is put back after the read.
  engine->DisableMacros();
  const KeyCode key = scr->ReadKeyCode();
  engine->PlaybackEnabled = playback;
  CloseMessageBox();
  return key;
}

bool Keylo::ConfirmYesNo(std::string_view title, std::string_view question, uint8_t default_letter) {
  if (!ScreenSuitable()) return false;
  ShowMessageBox(title, "");
  const bool playback = engine->PlaybackEnabled;
  engine->DisableMacros();
  const bool yes = editor->AskYesNo(question, kTextRow, kTextColumn, TextAttr, default_letter);
  engine->PlaybackEnabled = playback;
  CloseMessageBox();
  return yes;
}

bool Keylo::AskString(std::string_view title, std::string_view prompt, std::string& text) {
  // True means cancelled, the same result as Esc, and leaves the text untouched.
  if (!ScreenSuitable()) return true;
  ShowMessageBox(title, "");
  // The prompt, a gap and two spare columns come off the 70: "File name: " has 11 characters,
  // leaving 56; an empty prompt leaves 68.
  int max_length = 70 - int(prompt.size() + 1) - 2;
  if (prompt.empty()) ++max_length;
  bool escaped = false;
  editor->EditText(prompt, kTextRow, kTextColumn, uint8_t(std::clamp(max_length, 1, 255)), TextAttr, TextAttr,
                   TextAttr, escaped, text);
  CloseMessageBox();
  return escaped;
}

void Keylo::ShowBriefly(std::string_view text, uint16_t ms) {
  if (!ScreenSuitable()) return;
  ShowMessageBox("", text.substr(0, kMessageLimit));
  scr->WaitMs(ms);
  CloseMessageBox();
}

void Keylo::ShowAndWait(std::string_view text) {
  // The suffix has 18 characters, so a text longer than 62 pushes its end past the limit.
  const std::string message = (std::string(text.substr(0, kMessageLimit)) + kPressAnyKey).substr(0, kMessageLimit);
  AskKey("", message);
}

void Keylo::Beep() { scr->ConsolePutChar(kBell); }

}  // namespace keylo
