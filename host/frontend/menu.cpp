/*
 * Turns key events into menu actions and draws the menu box and the status line into a Frame of
 * character cells. Handle closes the menu and names the chosen action, which the caller then
 * carries out. Handle does not test open_, so the caller decides when keys go to the menu; Draw
 * does test it and leaves the frame alone while the menu is closed.
 */
#include "host/frontend/menu.h"

#include <algorithm>
#include <vector>

namespace frontend {

namespace {

constexpr uint8_t kMenuAttr = 0x1F;   // bright white on blue
constexpr uint8_t kKeyAttr = 0x1E;    // yellow on blue
constexpr uint8_t kStatusAttr = 0x30;  // black on cyan

}  // namespace

bool IsMachineKey(const InputEvent& e) {
  return e.type == InputEvent::Type::Key && e.key == PcKey::RBracket && e.mods.ctrl() &&
         !e.mods.alt() && !e.mods.shift() && e.kind != InputEvent::Kind::Release;
}

MenuAction MachineMenu::Handle(const InputEvent& e) {
  // Releases are ignored, or letting go of the keys that opened the menu would close it again.
  if (e.type != InputEvent::Type::Key || e.kind == InputEvent::Kind::Release) return MenuAction::None;
  if (ModifierBit(e.key)) return MenuAction::None;  // a modifier alone chooses nothing
  open_ = false;
  // Tested before the switch, where a ] without this exact Ctrl combination means SendMachineKey
  // instead.
  if (IsMachineKey(e)) return MenuAction::Close;
  // A key with no case below, such as Esc, just closes the menu.
  MenuAction a = MenuAction::Close;
  switch (e.key) {
    case PcKey::P: a = MenuAction::PowerOff; break;
    case PcKey::R: a = MenuAction::Reset; break;
    case PcKey::T: a = MenuAction::ToggleSpeed; break;
    case PcKey::W: a = MenuAction::Screenshot; break;
    case PcKey::Y: a = MenuAction::CopyText; break;
    case PcKey::S: a = MenuAction::ScrollLock; break;
    case PcKey::N: a = MenuAction::NumLock; break;
    case PcKey::C: a = MenuAction::CapsLock; break;
    case PcKey::B: a = MenuAction::Break; break;
    case PcKey::RBracket: a = MenuAction::SendMachineKey; break;
    default: break;
  }
  return a;
}

void MachineMenu::Draw(Frame& f) const {
  if (!open_) return;
  const std::vector<std::pair<std::string, std::string>> items = {
      {"P", "power off"},
      {"R", "reset"},
      {"T", "speed: " + speed_},
      {"", "CPU: " + cpu_},
      {"W", "write a screenshot"},
      {"Y", "copy the text to the clipboard"},
      {"S N C", "Scroll/Num/Caps Lock"},
      {"B", "Ctrl+Break to the PC"},
      {"]", "Ctrl+] to the PC"},
      {"Esc", "back to the PC"},
  };
  // On an 80x25 frame the ten items give a box 44 wide and 12 high, with top 6 and left 18.
  const int width = std::min(44, f.cols);
  const int height = std::min(int(items.size()) + 2, f.rows);
  const int top = (f.rows - height) / 2, left = (f.cols - width) / 2;
  // Clips to the frame's rows and the box's columns, so a long speed or CPU label is cut at the
  // box's edge.
  auto put = [&](int r, int c, uint8_t ch, uint8_t attr) {
    if (r >= 0 && r < f.rows && c >= left && c < left + width) f.at(r, c) = Cell{ch, attr};
  };
  auto text = [&](int r, int c, const std::string& s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); ++i) put(r, c + int(i), uint8_t(s[i]), attr);
  };
  for (int r = top; r < top + height; ++r)
    for (int c = left; c < left + width; ++c) {
      const bool edge_r = r == top || r == top + height - 1, edge_c = c == left || c == left + width - 1;
      uint8_t ch = ' ';
      if (edge_r && edge_c) {
        ch = r == top ? (c == left ? 0xC9 : 0xBB) : (c == left ? 0xC8 : 0xBC);
      } else if (edge_r) {
        ch = 0xCD;
      } else if (edge_c) {
        ch = 0xBA;
      }
      put(r, c, ch, kMenuAttr);
    }
  text(top, left + 2, " dospc ", kMenuAttr);
  // In a terminal too short for the whole box, the items that fit.
  for (size_t i = 0; i < items.size() && int(i) + 2 < height; ++i) {
    const int r = top + 1 + int(i);
    text(r, left + 2, items[i].first, kKeyAttr);
    text(r, left + 10, items[i].second, kMenuAttr);
  }
  f.caret.shape = CaretShape::Hidden;
}

void DrawStatusLine(Frame& f, const std::string& text) {
  if (f.rows <= 0 || text.empty()) return;
  const int r = f.rows - 1;
  // Column 0 stays blank and the text starts in column 1, so 80 columns show at most 79
  // characters; the rest of the row is filled with blanks.
  for (int c = 0; c < f.cols; ++c)
    f.at(r, c) = Cell{uint8_t(c >= 1 && size_t(c - 1) < text.size() ? text[size_t(c - 1)] : ' '),
                      kStatusAttr};
}

}  // namespace frontend
