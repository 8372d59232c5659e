/*
 * Sends a display the difference between two frames, with the last one painted kept in last_ as
 * the basis for the next comparison.
 */
#include "host/frontend/repaint.h"

#include <span>

namespace frontend {

bool Repainter::Paint(const Frame& frame, Display& display) {
  bool sent = false;
  // The cell comparison below needs two grids of equal size, so a missing last frame or a new size
  // takes the full path.
  const bool full = !last_ || last_->cols != frame.cols || last_->rows != frame.rows ||
                    last_->style != frame.style;
  if (full) {
    display.Reset(frame.cols, frame.rows, frame.style);
    for (int row = 0; row < frame.rows; ++row)
      display.WriteRun(row, 0, std::span(&frame.at(row, 0), size_t(frame.cols)));
    sent = true;
  } else {
    for (int row = 0; row < frame.rows; ++row) {
      int col = 0;
      while (col < frame.cols) {
        if (frame.at(row, col) == last_->at(row, col)) {
          ++col;
          continue;
        }
        const int start = col;
        int end = col + 1;  // one past the last changed cell of this run
        // With a gap of 4, changes in columns 10 and 15 go out as one run; 10 and 16 make two.
        for (int c = end; c < frame.cols && c - end <= kMergeGap; ++c)
          if (frame.at(row, c) != last_->at(row, c)) end = c + 1;
        display.WriteRun(row, start, std::span(&frame.at(row, start), size_t(end - start)));
        sent = true;
        col = end;
      }
    }
  }
  if (full || sent || last_->caret != frame.caret) {
    display.SetCaret(frame.caret);
    sent = true;
  }
  if (sent) display.Flush();
  last_ = frame;
  return sent;
}

}  // namespace frontend
