// The main menu's own drawing as grids, on top of the session helpers of
// keylo_session.h: frames as the screen library draws them and the menu
// bar with one item highlighted.
#pragma once

#include <string>
#include <string_view>

#include "keylo/tests/keylo_session.h"

namespace keylo::testing {

inline constexpr uint8_t kTextAttr = 0x0E, kHighAttr = 0x1F, kAccentAttr = 0x0F;

// A frame, 1-based corners, the title centred in the top border.
inline Grid WithFrame(Grid g, int left, int top, int right, int bottom, std::string_view title = "") {
  const int width = right - left + 1;
  g.Put(top - 1, left - 1, "\xD5" + std::string(size_t(width - 2), '\xCD') + "\xB8", kTextAttr);
  for (int row = top; row < bottom - 1; ++row) {
    g.Put(row, left - 1, "\xB3", kTextAttr);
    g.Put(row, right - 1, "\xB3", kTextAttr);
  }
  g.Put(bottom - 1, left - 1, "\xD4" + std::string(size_t(width - 2), '\xCD') + "\xBE", kTextAttr);
  if (!title.empty()) g.Put(top - 1, left - 1 + (width - int(title.size())) / 2, title, kAccentAttr);
  return g;
}

// The screen `g` with the menu bar over rows 1-3 and item `item` (1-10) highlighted.
inline Grid WithMenuBar(Grid g, int item) {
  static constexpr int kColumns[] = {4, 10, 18, 24, 31, 37, 45, 56, 64, 73};
  static constexpr int kWidths[] = {4, 6, 4, 5, 4, 6, 9, 6, 7, 5};
  g = WithFrame(std::move(g), 1, 1, 80, 3);
  g.Put(0, 22, " KEYLO PLUS: Macro Processor 5.21 ", kHighAttr);
  g.Put(1, 1, "  Edit  Delete  Read  Write  List  Status  Configure  Unload  cApture  Print  ", kTextAttr);
  g.Paint(1, kColumns[item - 1] - 2, kWidths[item - 1] + 2, kHighAttr);
  return g;
}

}  // namespace keylo::testing
