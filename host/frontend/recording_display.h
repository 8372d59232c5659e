// A display that draws into a cell grid and keeps a log of what it was
// asked to write, so tests can check both the picture and the traffic.
#pragma once

#include <vector>

#include "host/frontend/seams.h"

namespace frontend {

class RecordingDisplay final : public Display {
 public:
  struct Run {
    int row, col, size;
  };

  void Reset(int cols, int rows, const TextStyle& style) override {
    grid = Frame(cols, rows);
    grid.style = style;
    ++resets;
  }
  void WriteRun(int row, int col, std::span<const Cell> cells) override {
    for (size_t i = 0; i < cells.size(); ++i) grid.at(row, col + int(i)) = cells[i];
    runs.push_back({row, col, int(cells.size())});
  }
  void SetCaret(const Caret& caret) override {
    grid.caret = caret;
    ++caret_moves;
  }
  void Flush() override { ++flushes; }

  // Forgets the log, keeps the picture.
  void ClearLog() {
    runs.clear();
    caret_moves = flushes = resets = 0;
  }

  Frame grid{0, 0};
  std::vector<Run> runs;
  int caret_moves = 0;
  int flushes = 0;
  int resets = 0;
};

}  // namespace frontend
