// What KEYLO's pop-ups draw, as grids for comparing whole screens: the
// menu bar, frames, the message box; and a watch on the message box's line
// for messages that are shown only for a while.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keylo/tests/keylo_pc.h"
#include "pc/harness/screen_capture.h"

namespace keylo::testing {

inline constexpr uint8_t kTextAttr = 0x0E, kHighAttr = 0x1F, kAccentAttr = 0x0F;

// A frame as the screen library draws it, 1-based corners, the title
// centred in the top border.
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

// `g` with the message box (rows 6-8, columns 5-76), its title and text.
inline Grid WithMessageBox(Grid g, std::string_view title, std::string_view text) {
  g = WithFrame(std::move(g), 5, 6, 76, 8, title);
  g.Put(6, 5, std::string(70, ' '), kTextAttr);
  g.Put(6, 6, text, kTextAttr);
  return g;
}

// Looks at the message box's text line every 50 ms of virtual time and
// keeps each text it shows (trailing blanks removed), so that messages
// shown for a second are seen although typing runs on past them.
class MessageWatch {
 public:
  explicit MessageWatch(KeyloPc& run) : run_(run) {
    run_.h->machine().WithBaton([this] { Schedule(); });
  }
  ~MessageWatch() {
    run_.h->machine().WithBaton([this] { run_.h->machine().scheduler().Cancel(event_); });
  }
  // Whether the line showed exactly `text` at some look.
  bool Saw(std::string_view text) const {
    for (const std::string& s : seen) if (s == text) return true;
    return false;
  }
  std::vector<std::string> seen;

 private:
  void Schedule() {
    pc::Machine& m = run_.h->machine();
    event_ = m.scheduler().At(m.Now() + pc::MsToCycles(50), [this] {
      pc::Memory& mem = run_.h->mem();
      const pc::ScreenGeometry g = pc::ReadGeometry(mem, run_.config.adapter);
      std::string line;
      for (int c = 6; c < 74 && c < g.columns; ++c) line += char(pc::CellChar(mem, g, 6, c));
      line.erase(line.find_last_not_of(' ') + 1);
      if (seen.empty() || seen.back() != line) seen.push_back(line);
      Schedule();
    });
  }
  KeyloPc& run_;
  uint64_t event_ = 0;
};

}  // namespace keylo::testing
