// The machine menu: which keys do what, and how it shows over the screen.
#include <gtest/gtest.h>

#include "host/frontend/menu.h"
#include "host/frontend/screen_files.h"

namespace frontend {
namespace {

// Builds the event as a tap and then overwrites its kind, so a row can ask for the press or
// release that a terminal with key events would send.
InputEvent Key(PcKey k, uint8_t mods = 0, InputEvent::Kind kind = InputEvent::Kind::Tap) {
  InputEvent e = InputEvent::Tap(k, mods);
  e.kind = kind;
  return e;
}

// Either Ctrl will do, as a tap or a press. The release is refused, or a single keystroke would
// count twice, and so is a further modifier such as Alt.
TEST(MachineMenu, MachineKeyIsCtrlRightBracketOnly) {
  EXPECT_TRUE(IsMachineKey(Key(PcKey::RBracket, Mods::kLCtrl)));
  EXPECT_TRUE(IsMachineKey(Key(PcKey::RBracket, Mods::kRCtrl, InputEvent::Kind::Press)));
  EXPECT_FALSE(IsMachineKey(Key(PcKey::RBracket, Mods::kLCtrl, InputEvent::Kind::Release)));
  EXPECT_FALSE(IsMachineKey(Key(PcKey::RBracket)));
  EXPECT_FALSE(IsMachineKey(Key(PcKey::RBracket, Mods::kLCtrl | Mods::kLAlt)));
  EXPECT_FALSE(IsMachineKey(Key(PcKey::LBracket, Mods::kLCtrl)));
}

TEST(MachineMenu, KeysTable) {
  struct Case {
    InputEvent key;
    MenuAction action;
    bool stays_open;
  };
  const std::vector<Case> cases = {
      {Key(PcKey::P), MenuAction::PowerOff, false},
      {Key(PcKey::R), MenuAction::Reset, false},
      {Key(PcKey::T), MenuAction::ToggleSpeed, false},
      {Key(PcKey::W), MenuAction::Screenshot, false},
      {Key(PcKey::Y), MenuAction::CopyText, false},
      {Key(PcKey::S), MenuAction::ScrollLock, false},
      {Key(PcKey::N), MenuAction::NumLock, false},
      {Key(PcKey::C, 0, InputEvent::Kind::Press), MenuAction::CapsLock, false},
      {Key(PcKey::B), MenuAction::Break, false},
      {Key(PcKey::RBracket), MenuAction::SendMachineKey, false},
      {Key(PcKey::Esc), MenuAction::Close, false},
      {Key(PcKey::F5), MenuAction::Close, false},
      // The machine key again closes the menu; ] alone sends it to the PC.
      {Key(PcKey::RBracket, Mods::kLCtrl), MenuAction::Close, false},
      {Key(PcKey::RBracket, Mods::kRCtrl, InputEvent::Kind::Press), MenuAction::Close, false},
      // Releases and modifiers alone choose nothing.
      {Key(PcKey::P, 0, InputEvent::Kind::Release), MenuAction::None, true},
      {Key(PcKey::LCtrl, 0, InputEvent::Kind::Press), MenuAction::None, true},
  };
  for (const Case& c : cases) {
    // Each row needs a freshly opened menu, because a choice closes it and would leave the next
    // row a closed one.
    MachineMenu m;
    m.Open();
    EXPECT_EQ(m.Handle(c.key), c.action) << unsigned(c.key.key);
    EXPECT_EQ(m.is_open(), c.stays_open) << unsigned(c.key.key);
  }
}

TEST(MachineMenu, DrawsOverTheScreenOnlyWhileOpen) {
  MachineMenu m;
  Frame f(80, 25);
  // A visible caret to start with, so that Hidden at the end can only come from drawing the open
  // menu.
  f.caret.shape = CaretShape::Block;
  const Frame before = f;
  m.Draw(f);
  EXPECT_EQ(f.cells, before.cells);

  m.Open();
  m.Draw(f);
  const std::string text = ScreenText(f);
  for (const char* s : {"power off", "reset", "speed: normal", "CPU: AT at 8 MHz", "screenshot", "clipboard", "Caps Lock"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_EQ(f.caret.shape, CaretShape::Hidden);
  // The box fits a 40-column screen too.
  Frame narrow(40, 25);
  // The menu is still open from above, so this draws the same box into half the width.
  m.Draw(narrow);
  EXPECT_NE(ScreenText(narrow).find("power off"), std::string::npos);
}

TEST(MachineMenu, StatusLineCoversTheBottomRowOnly) {
  Frame f(40, 10);
  DrawStatusLine(f, "written: dospc-screen-1.txt");
  const std::string text = ScreenText(f);
  // The last 41 characters are the 40 cells of the bottom row and its line end: one blank, 27
  // characters of text and 12 blanks of padding. ScreenText keeps trailing blanks, so the padding
  // can be checked.
  EXPECT_EQ(text.substr(text.size() - 41), " written: dospc-screen-1.txt            \n");
  EXPECT_EQ(text.substr(0, 41), std::string(40, ' ') + "\n");
  EXPECT_EQ(f.at(9, 0).attr, 0x30);
  // The row just above still has attribute 0x07 where the status line has 0x30, so the bar is one
  // row high in colour as well as in text.
  EXPECT_EQ(f.at(8, 0).attr, 0x07);
}

}  // namespace
}  // namespace frontend
