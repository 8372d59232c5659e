// The topic index: the names of the indexed topics, in the order of the
// sorted topic map, as a pick list of IndexColumns columns filled row by row
// in the help window, spread over its width and scrolled by rows to keep the
// selection in view.
#include <algorithm>
#include <string>

#include "screen/strings.h"
#include "viewer/help_window.h"

namespace viewer {

namespace {
constexpr std::string_view kIndexTitle = " Topics ";
}

uint16_t HelpUnit::PickFromIndex(HelpWindow& hw) {
  const IndexOutcome pick = RunIndex(hw, false);
  return pick.command == PickChoose ? pick.topic : 0;
}

void HelpUnit::DrawIndex(HelpWindow& hw, uint16_t first_row, uint16_t selected, uint8_t columns) {
  const uint16_t count = std::min(hw.Header.IndexedTopics, hw.Header.TopicSlots);
  const uint8_t inner = uint8_t(hw.Width - 2);
  // The columns share the width inside the margins, so the names stand apart
  // whenever there is room for a blank between them; a name is cut only
  // where it is wider than that whole width.
  const int text_width = std::max(1, hw.Width - 2 * kFirstTextColumn);
  const uint8_t cell = uint8_t(std::clamp<int>(hw.Header.NameSize - 1, 1, text_width));
  const uint8_t pitch = uint8_t(std::max<int>(cell, text_width / std::max<int>(1, columns)));
  for (uint8_t r = 0; r < hw.Height - 2; ++r) {
    const uint8_t screen_row = uint8_t(hw.Top + 1 + r);
    s_.WriteAt(std::string(inner, ' '), screen_row, uint8_t(hw.Left + 1), hw.Colors[ColorText]);
    for (uint8_t c = 0; c < columns; ++c) {
      const uint32_t item = (uint32_t(first_row) + r) * columns + c;
      if (item >= count) break;
      const std::string name = screen::PadRightBlanks(TopicName(hw, IndexEntry(hw, uint16_t(item))), cell);
      s_.WriteAt(std::string_view(name).substr(0, cell), screen_row,
                 uint8_t(hw.Left + kFirstTextColumn + c * pitch),
                 item == selected ? hw.Colors[ColorSelected] : hw.Colors[ColorText]);
    }
  }
}

HelpUnit::IndexOutcome HelpUnit::RunIndex(HelpWindow& hw, bool with_previous_key) {
  const uint16_t count = std::min(hw.Header.IndexedTopics, hw.Header.TopicSlots);
  const uint8_t columns = hw.IndexColumns;
  if (count == 0 || columns == 0 || !EnsureShown(hw, kIndexTitle)) return {0, PickLeave};
  pc::Memory& mem = s_.machine().mem();
  const size_t table_end = KeyTableEnd(mem, pick_keys_);
  if (with_previous_key) CopyKeyEntries(mem, help_keys_, HelpPrevious, pick_keys_, HelpPrevious);

  const uint16_t rows = uint16_t(hw.Height - 2);
  const uint16_t page = uint16_t(std::min<uint32_t>(uint32_t(rows) * columns, 0xFFFF));
  uint16_t selected = 0, first_row = 0;
  IndexOutcome outcome{0, PickLeave};
  for (bool done = false; !done;) {
    const uint16_t row = uint16_t(selected / columns);
    if (row < first_row) first_row = row;
    if (row >= first_row + rows) first_row = uint16_t(row - rows + 1);
    DrawIndex(hw, first_row, selected, columns);
    pc::KeyCode last = 0;
    const uint8_t command = screen::ReadCommand(mem, pick_keys_, [this] { return s_.ReadKeyCode(); }, last);
    switch (command) {
      case PickUp: if (selected >= columns) selected = uint16_t(selected - columns); break;
      case PickDown: if (selected + columns < count) selected = uint16_t(selected + columns); break;
      case PickLeft: if (selected > 0) --selected; break;
      case PickRight: if (selected + 1 < count) ++selected; break;
      case PickPageUp: selected = selected >= page ? uint16_t(selected - page) : 0; break;
      case PickPageDown:
        selected = uint16_t(std::min<uint32_t>(uint32_t(selected) + page, count - 1u));
        break;
      case PickFirst: selected = 0; break;
      case PickLast: selected = uint16_t(count - 1); break;
      case PickChoose: outcome = {IndexEntry(hw, selected), PickChoose}; done = true; break;
      case PickLeave: done = true; break;
      case HelpPrevious:
        if (with_previous_key) {
          outcome = {0, HelpPrevious};
          done = true;
        }
        break;
      default: break;
    }
  }
  CutKeyTable(mem, pick_keys_, table_end);
  return outcome;
}

}  // namespace viewer
