// A KEYLO session at the DOS prompt for the hot-key pop-up tests: files put
// on C:, the screen with its cursor as one value, a look at the screen a
// moment after some keys (for notes that stay up only briefly), the message
// box drawn into a grid, and macro files built from their layout
// (macro_file_bytes.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keylo/tests/keylo_pc.h"
#include "keylo/tests/macro_file_bytes.h"
#include "macro/key_text.h"
#include "pc/harness/screen_capture.h"

namespace keylo::testing {

// `g` with the message box (rows 6-8, columns 5-76): its title centred in
// the top border, its text from column 7.
inline Grid WithBox(Grid g, std::string_view title, std::string_view text, uint8_t attr = 0x0E,
                    uint8_t accent = 0x0F) {
  g.Put(5, 4, "\xD5" + std::string(70, '\xCD') + "\xB8", attr);
  if (!title.empty()) g.Put(5, 4 + int(72 - title.size()) / 2, title, accent);
  g.Put(6, 4, "\xB3" + std::string(70, ' ') + "\xB3", attr);
  g.Put(6, 6, text, attr);
  g.Put(7, 4, "\xD4" + std::string(70, '\xCD') + "\xBE", attr);
  return g;
}

// The screen as the PC's video memory holds it now (also from inside the
// PC's own time, where the harness cannot take the baton).
inline Grid GridOf(pc::Pc& pc) {
  const pc::ScreenGeometry geometry = pc::ReadGeometry(pc.mem(), pc.config().adapter);
  Grid g;
  g.rows = geometry.rows;
  g.columns = geometry.columns;
  for (int row = 0; row < g.rows; ++row) {
    for (int column = 0; column < g.columns; ++column) {
      g.chars.push_back(pc::CellChar(pc.mem(), geometry, row, column));
      g.attrs.push_back(pc::CellAttribute(pc.mem(), geometry, row, column));
    }
  }
  return g;
}

// The screen and its cursor.
struct View {
  Grid grid;
  pc::CursorState cursor;
};

struct Session {
  explicit Session(pc::Adapter adapter = pc::Adapter::Vga, int rows = 25) : run(adapter, rows) {}

  void Put(const std::string& name, const Bytes& b) {
    std::ofstream(run.drive / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  View Now() { return {run.Screen(), run.h->Cursor()}; }
  void ExpectGrid(const Grid& want) {
    const Grid got = run.Screen();
    EXPECT_TRUE(got == want) << GridDiff(want, got);
  }
  void ExpectScreen(const View& want) {
    ExpectGrid(want.grid);
    EXPECT_EQ(run.h->Cursor(), want.cursor);
  }
  // The message box's text line (row 7), inside its frame.
  std::string Message() {
    std::string line = run.Screen().Text(6).substr(6, 68);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  // Every different screen seen while the keys are typed, sampled each
  // 5 ms of the PC's time (notes that stay up only briefly show here), the
  // first as it was before them and the last as they leave it.
  std::vector<Grid> Film(std::string_view keys) {
    pc::Machine& m = run.h->machine();
    std::vector<Grid> frames{run.Screen()};
    pc::Scheduler::EventId next = 0;
    std::function<void()> sample = [&] {
      Grid g = GridOf(run.h->pc());
      if (!(g == frames.back())) frames.push_back(std::move(g));
      next = m.scheduler().At(m.Now() + pc::MsToCycles(5), sample);
    };
    m.WithBaton([&] { next = m.scheduler().At(m.Now() + pc::MsToCycles(5), sample); });
    run.Type(keys);
    m.WithBaton([&] { m.scheduler().Cancel(next); });
    const Grid last = run.Screen();
    if (!(last == frames.back())) frames.push_back(last);
    return frames;
  }
  // Whether `want` was on the screen while the keys were typed.
  void ExpectShown(std::string_view keys, const Grid& want) {
    const std::vector<Grid> frames = Film(keys);
    const bool shown = std::find(frames.begin(), frames.end(), want) != frames.end();
    EXPECT_TRUE(shown) << keys << ": never on the screen; the nearest was\n"
                       << GridDiff(want, frames.size() > 1 ? frames[frames.size() - 2] : frames.back());
  }
  // The number of macros, read off Status inside the main menu.
  std::string Count() {
    run.Type("S");
    const std::string m = Message();
    run.Type("<Space>");
    return m.substr(0, m.find(" macro(s) defined, "));
  }

  KeyloPc run;
};

}  // namespace keylo::testing
