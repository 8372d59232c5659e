// Finding the topic for a word on the screen.
#include <string>

#include "screen/strings.h"
#include "viewer/help_window.h"

namespace viewer {

namespace {
bool WordChar(uint8_t c) {
  const uint8_t u = screen::UpperChar(c);
  return (u >= 'A' && u <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

// Reads the whole screen row once, then grows the word both ways from the cell found. With
// look_left, a position on a blank first walks left to the end of the word before it; column 1
// stops the walk.
uint16_t HelpUnit::TopicAtScreen(HelpWindow& hw, uint8_t column, uint8_t row, bool look_left,
                                 const NameTest& test) {
  const uint8_t columns = uint8_t(std::min<int>(s_.state.Columns, 255));
  if (column < 1 || column > columns || row < 1 || row > s_.state.Rows) return 0;
  const std::string line = s_.ReadCharsAt(columns, row, 1);
  size_t at = column - 1u;
  if (look_left)
    while (at > 0 && !WordChar(uint8_t(line[at]))) --at;
  if (!WordChar(uint8_t(line[at]))) return 0;
  size_t from = at, to = at + 1;
  while (from > 0 && WordChar(uint8_t(line[from - 1]))) --from;
  while (to < line.size() && WordChar(uint8_t(line[to]))) ++to;
  const std::string word = line.substr(from, to - from);
  // Slots are tried in number order, so the first name the caller's test accepts wins. The 32-bit
  // counter still ends when TopicSlots is 65535.
  for (uint32_t t = 1; t <= hw.Header.TopicSlots; ++t) {
    const std::string name = TopicName(hw, uint16_t(t));
    if (!name.empty() && test(name, word)) return uint16_t(t);
  }
  return 0;
}

}  // namespace viewer
