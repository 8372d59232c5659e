#include "host/frontend/menu.h"

#include <algorithm>
#include <vector>

namespace frontend {

namespace {

constexpr uint8_t kMenuAttr = 0x1F;   // bright white on blue
constexpr uint8_t kKeyAttr = 0x1E;    // yellow on blue
constexpr uint8_t kStatusAttr = 0x1B; // light cyan on blue

}  // namespace

bool IsMachineKey(const InputEvent& e) {
  return e.type == InputEvent::Type::Key && e.key == PcKey::RBracket && e.mods.ctrl() &&
         !e.mods.alt() && !e.mods.shift() && e.kind != InputEvent::Kind::Release;
}

MenuAction MachineMenu::Handle(const InputEvent& e) {
  if (e.type != InputEvent::Type::Key || e.kind == InputEvent::Kind::Release) return MenuAction::None;
  if (ModifierBit(e.key)) return MenuAction::None;  // a modifier alone chooses nothing
  MenuAction a = MenuAction::Close;
  switch (e.key) {
    case PcKey::P: a = MenuAction::PowerOff; break;
    case PcKey::R: a = MenuAction::Reset; break;
    case PcKey::T: a = MenuAction::ToggleSpeed; break;
    case PcKey::W: a = MenuAction::Screenshot; break;
    case PcKey::S: a = MenuAction::ScrollLock; break;
    case PcKey::N: a = MenuAction::NumLock; break;
    case PcKey::C: a = MenuAction::CapsLock; break;
    case PcKey::B: a = MenuAction::Break; break;
    case PcKey::RBracket: a = MenuAction::SendMachineKey; break;
    default: break;
  }
  status_.clear();
  if (a != MenuAction::ToggleSpeed && a != MenuAction::Screenshot) open_ = false;
  return a;
}

void MachineMenu::Draw(Frame& f) const {
  if (!open_) return;
  const std::vector<std::pair<std::string, std::string>> items = {
      {"P", "power off"},
      {"R", "reset"},
      {"T", "speed: " + speed_},
      {"W", "write a screenshot"},
      {"S N C", "Scroll/Num/Caps Lock"},
      {"B", "Ctrl+Break to the PC"},
      {"]", "Ctrl+] to the PC"},
      {"Esc", "back to the PC"},
  };
  int width = 34;
  if (!status_.empty()) width = std::max(width, int(status_.size()) + 4);
  width = std::min(width, f.cols);
  const int height = int(items.size()) + 2 + (status_.empty() ? 0 : 1);
  if (height > f.rows) return;
  const int top = (f.rows - height) / 2, left = (f.cols - width) / 2;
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
  for (size_t i = 0; i < items.size(); ++i) {
    const int r = top + 1 + int(i);
    text(r, left + 2, items[i].first, kKeyAttr);
    text(r, left + 10, items[i].second, kMenuAttr);
  }
  if (!status_.empty()) text(top + height - 2, left + 2, status_, kStatusAttr);
  f.caret.shape = CaretShape::Hidden;
}

}  // namespace frontend
