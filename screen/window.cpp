// Frames, the text window, clearing and scrolling rectangles, and saving
// and restoring screen rectangles.
#include "screen/screen.h"

namespace screen {

namespace {
// Counts of a rectangle given with 1-based inclusive corners; 0 when empty.
int Span(uint8_t first, uint8_t last) { return last >= first ? last - first + 1 : 0; }
}  // namespace

// Corners are 1-based and inclusive. The top line goes down first, then the sides, then the bottom
// line, so a one-row frame ends up showing the bottom line. The title goes last and overwrites
// part of the top border.
void Screen::DrawFrame(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                       VideoAttr frame_attr, VideoAttr title_attr, std::string_view title) {
  if (right <= left) return;  // no frame to draw
  const FrameChars& fc = settings.FrameChars;
  const int width = right - left + 1;
  const int inner = width - 2;
  std::string line(static_cast<size_t>(width), static_cast<char>(fc[4]));
  line.front() = char(fc[0]);
  line.back() = char(fc[2]);
  WriteAt(line, top, left, frame_attr);
  const char vertical = char(fc[5]);
  // The loop runs in int over the rows strictly between the corners, so a frame of one or two rows
  // gets no sides.
  for (int row = top + 1; row <= bottom - 1; ++row) {
    WriteAt(std::string_view(&vertical, 1), uint8_t(row), left, frame_attr);
    WriteAt(std::string_view(&vertical, 1), uint8_t(row), right, frame_attr);
  }
  line.front() = char(fc[1]);
  line.back() = char(fc[3]);
  WriteAt(line, bottom, left, frame_attr);
  if (!title.empty()) {
    // Cutting to the inside width keeps both corner characters.
    if (int(title.size()) > inner) title = title.substr(0, size_t(inner));
    // For columns 10 to 29 and a six-letter title this gives 10 + (20 - 6) / 2 = 17. An odd
    // remainder leaves the extra border cell on the right.
    WriteAt(title, top, uint8_t(left + (width - int(title.size())) / 2), title_attr);
  }
}

// Copies the rectangle row by row into a packed buffer, two bytes per cell. Without allocate, the
// caller's buffer must already have room for rows * width * 2 bytes.
bool Screen::SaveRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool allocate,
                      pc::FarPtr& buffer) {
  const int width = Span(left, right);
  const uint32_t size = uint32_t(Span(top, bottom) * width * 2);
  if (allocate) {
    pc::FarPtr block;
    FarHeap& h = heap ? *heap : dos_heap_;
    // A failed allocation returns before buffer is assigned, so the caller's pointer keeps its old
    // value.
    if (!h.Allocate(size, block)) return false;
    buffer = block;
  }
  for (int row = top; row <= bottom && width > 0; ++row) {
    // The 1-based corner becomes a byte offset: row 3, column 5 on 80 columns is (2 * 80 + 4) * 2
    // = 328.
    const pc::FarPtr from{state.ScreenSegment, uint16_t(((row - 1) * state.Columns + left - 1) * 2)};
    CopyCells(from, buffer.Plus((row - top) * width * 2), uint16_t(width));
  }
  return true;
}

// The buffer records no dimensions, so the corners must be those given to SaveRect; they set both
// the row stride and the size handed back to the heap.
void Screen::RestoreRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool release,
                         pc::FarPtr& buffer) {
  const int width = Span(left, right);
  for (int row = top; row <= bottom && width > 0; ++row) {
    const pc::FarPtr to{state.ScreenSegment, uint16_t(((row - 1) * state.Columns + left - 1) * 2)};
    CopyCells(buffer.Plus((row - top) * width * 2), to, uint16_t(width));
  }
  if (release) {
    // The heap is chosen again here, so the heap pointer must be the same as when the block was
    // allocated.
    FarHeap& h = heap ? *heap : dos_heap_;
    h.Free(buffer, uint32_t(Span(top, bottom) * width * 2));
    buffer = pc::FarPtr{};
  }
}

void Screen::SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  ConsoleOwnerCheck();
  // A corner of 0 wraps to 255, which the test below then rejects. A refused rectangle leaves
  // window and cursor as they were.
  const uint8_t l = uint8_t(left - 1), t = uint8_t(top - 1);
  const uint8_t r = uint8_t(right - 1), b = uint8_t(bottom - 1);
  if (t > b || l > r || r >= state.Columns || b >= state.Rows) return;
  state.WinLeft = l;
  state.WinTop = t;
  state.WinRight = r;
  state.WinBottom = b;
  SetCursorRaw(t, l);
}

void Screen::FullScreenWindow() {
  state.WinLeft = 0;
  state.WinTop = 0;
  state.WinRight = uint8_t(state.Columns - 1);
  state.WinBottom = uint8_t(state.LastRowIndex);
}

void Screen::ClearWindow() {
  // A line count of 0 blanks the whole region.
  ScrollRegion(ScrollDirection::Up, 0, state.CurrentAttr, state.WinTop, state.WinLeft,
               state.WinBottom, state.WinRight);
  SetCursorRaw(state.WinTop, state.WinLeft);
  ConsoleOwnerCheck();
}

void Screen::ClearToLineEnd() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  // The cursor row is both top and bottom, so only the cells from the cursor to the window's right
  // edge are blanked.
  ScrollRegion(ScrollDirection::Up, 0, state.CurrentAttr, row, column, row, state.WinRight);
}

void Screen::InsertLine() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  // On the window's last row there is nothing below to push down, so a count of 0 just clears it.
  ScrollRegion(ScrollDirection::Down, row == state.WinBottom ? 0 : 1, state.CurrentAttr, row,
               state.WinLeft, state.WinBottom, state.WinRight);
}

void Screen::DeleteLine() {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  ScrollRegion(ScrollDirection::Up, row == state.WinBottom ? 0 : 1, state.CurrentAttr, row,
               state.WinLeft, state.WinBottom, state.WinRight);
}

void Screen::ScrollUpRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                          uint8_t lines) {
  if (top == bottom) lines = 0;
  ScrollRegion(ScrollDirection::Up, lines, state.CurrentAttr, uint8_t(top - 1), uint8_t(left - 1),
               uint8_t(bottom - 1), uint8_t(right - 1));
}

void Screen::ScrollDownRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                            uint8_t lines) {
  if (top == bottom) lines = 0;
  ScrollRegion(ScrollDirection::Down, lines, state.CurrentAttr, uint8_t(top - 1),
               uint8_t(left - 1), uint8_t(bottom - 1), uint8_t(right - 1));
}

void Screen::ScrollRegion(ScrollDirection dir, uint8_t lines, VideoAttr fill_attr, uint8_t top,
                          uint8_t left, uint8_t bottom, uint8_t right) {
  // The BIOS scroll can only fill with blanks, so another BlankChar forces the direct path.
  if (settings.ScrollViaBios && settings.BlankChar == ' ') {
    pc::Regs q = CallRegs();
    q.ax = uint16_t(((dir == ScrollDirection::Up ? 0x06 : 0x07) << 8) | lines);
    q.set_bh(fill_attr);
    // Corners are packed row high, column low: row 2, column 10 is 0x020A.
    q.cx = uint16_t((top << 8) | left);
    q.dx = uint16_t((bottom << 8) | right);
    Int(0x10, q);  // scroll window up / down
    return;
  }
  const uint8_t fill = settings.BlankChar;
  // Reset ahead of the empty-region return, so even a call that draws nothing uses up the special
  // fill.
  settings.BlankChar = ' ';
  if (bottom < top || right < left) return;  // an empty region: nothing to move or fill
  const int height = bottom - top + 1;
  // For rows 2 to 9, counts of 0, 9 and 200 all become 8, which moves nothing and fills
  // everything.
  const int n = (lines == 0 || lines > height) ? height : lines;
  const int moved = height - n;
  const uint16_t width = uint16_t(right - left + 1);
  const bool snow = SnowTarget(state.ScreenSegment);
  auto row_at = [&](int row) {
    return pc::FarPtr{state.ScreenSegment, uint16_t((row * state.Columns + left) * 2)};
  };
  // Full-width regions are contiguous: the moved rows go as one block
  // (an overlapping move in the right direction), the freed rows as one fill.
  const bool whole_rows = left == 0 && width == state.Columns && !snow;
  if (dir == ScrollDirection::Up) {
    if (whole_rows) {
      MoveCells(row_at(top + n), row_at(top), uint16_t(width * moved), false, true);
      FillCells(row_at(bottom - n + 1), uint16_t(width * n), fill, fill_attr, false);
      return;
    }
    // Working from the top down reads each source row before it is overwritten. With rows 2 to 9
    // and n = 3, rows 5-9 land on 2-6 and rows 7-9 are filled.
    for (int r = top; r < top + moved; ++r) MoveCells(row_at(r + n), row_at(r), width, snow, true);
    for (int r = bottom - n + 1; r <= bottom; ++r) FillCells(row_at(r), width, fill, fill_attr, snow);
  } else {
    if (whole_rows) {
      MoveCells(row_at(top), row_at(top + n), uint16_t(width * moved), false, true);
      FillCells(row_at(top), uint16_t(width * n), fill, fill_attr, false);
      return;
    }
    // Moving down has to start at the bottom for the same reason. With n = 4, rows 5 to 2 go to 9
    // to 6, then rows 2-5 are filled.
    for (int r = bottom; r > bottom - moved; --r) MoveCells(row_at(r - n), row_at(r), width, snow, true);
    for (int r = top; r < top + n; ++r) FillCells(row_at(r), width, fill, fill_attr, snow);
  }
}

}  // namespace screen
