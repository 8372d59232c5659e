// The "List" command of the main menu: every defined macro with its trigger
// and name in a box, scrolled a line at a time. No line is highlighted: Up
// and Down move the view, Home and End jump to the first and last page.
#include <algorithm>
#include <string>

#include "keylo/commands.h"
#include "keylo/keylo.h"
#include "macro/key_text.h"

namespace keylo {

namespace {
constexpr uint8_t kLeft = 5, kRight = 76, kTop = 4;
constexpr uint8_t kLineColumn = kLeft + 1, kLineWidth = 70;
constexpr size_t kNameOffset = 12, kNameLimit = 57;
constexpr uint16_t kNoteMs = 1000;

// The i-th defined macro (from 1, in slot order) on screen row `row`.
void DrawEntry(Keylo& k, uint16_t i, uint8_t row) {
  uint16_t seen = 0;
  for (uint16_t slot = 1; slot <= macro::MaxMacros; ++slot) {
    const KeyCode trigger = k.engine->SlotTrigger(slot);
    if (trigger == 0xFFFF || ++seen != i) continue;
    std::string line(kLineWidth, ' ');
    const std::string key = macro::KeyToText(trigger).text;
    line.replace(1, key.size(), key);
    const FarPtr name_at = k.engine->MacroNameOf(slot);
    const std::string name = name_at.IsNull() ? "(unnamed)" : k.m.mem().ReadPString(name_at).substr(0, kNameLimit);
    line.replace(kNameOffset, name.size(), name);
    k.scr->WriteAt(line, row, kLineColumn, k.TextAttr);
    return;
  }
}
}  // namespace

bool ListCommand(Keylo& k) {
  const uint16_t n = k.engine->CountMacros();
  if (n == 0) {
    k.ShowBriefly("No macros defined...", kNoteMs);
    return false;
  }
  const uint16_t rows = std::min<uint16_t>(k.MaxRows, k.scr->state.Rows);
  const uint16_t lines = std::min<uint16_t>(n, uint16_t(rows - 5));
  const uint8_t bottom = uint8_t(lines + 5), first_row = kTop + 1, last_row = uint8_t(lines + 4);
  k.SaveScreen();
  k.scr->DrawFrame(kLeft, kTop, kRight, bottom, k.TextAttr, k.AccentAttr, " Defined Macros ");
  uint16_t top = 1, current = 1, previous = 1;
  auto draw_all = [&] {
    for (uint16_t l = 0; l < lines; ++l) DrawEntry(k, uint16_t(top + l), uint8_t(first_row + l));
  };
  draw_all();
  const auto scroll = [&] {
    if (n <= lines) return;
    if (current == 1 || current == n) {
      top = current == 1 ? 1 : uint16_t(n - lines + 1);
      draw_all();
    } else if (current > previous) {
      k.scr->ScrollUpRect(kLineColumn, first_row, kRight - 1, last_row, 1);
      current = uint16_t(top + lines);
      DrawEntry(k, current, last_row);
      ++top;
    } else if (current < previous) {
      k.scr->ScrollDownRect(kLineColumn, first_row, kRight - 1, last_row, 1);
      current = uint16_t(top - 1);
      DrawEntry(k, current, first_row);
      --top;
    }
    previous = current;
  };
  while (k.ChooseFromMenu(MenuLayout::Vertical, false, n, current, "", scroll) != kEscChar) {
  }
  k.scr->RestoreRect(1, kTop, 80, bottom, false, k.BoxRestore[1]);
  return false;
}

}  // namespace keylo
