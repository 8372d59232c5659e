// The console text device behind the program's standard input and output:
// output lands at the cursor inside the window in CurrentAttr, wrapping and
// scrolling within the window; line input reads the keyboard with a few
// editing and template-recall keys.
#include "screen/screen.h"

namespace screen {

namespace {
constexpr uint8_t kBell = 0x07, kBackspace = 0x08, kLineFeed = 0x0A, kReturn = 0x0D;
constexpr uint8_t kEofMark = 0x1A;
// Counts the characters without the line ending: Enter adds a return and a line feed, so a full
// line takes 128 bytes of the buffer.
constexpr uint16_t kLineLimit = 126;

// Other control characters stay in the run and are stored as cells like letters. ConsoleWrite
// treats whatever is left after its three named cases as the bell, so a character added here needs
// a case of its own there.
bool EndsRun(uint8_t c) { return c == kReturn || c == kLineFeed || c == kBackspace || c == kBell; }
}  // namespace

void Screen::BindConsole() {
  stdin_binding = ConsoleBinding::ThisUnit;
  state.MaxLineInput = kLineLimit;
}

// Changes only the row; the column is the caller's business. With WinBottom 24, row 23 becomes 24,
// while row 24 stays and the window scrolls up one line. A row already below the window is pulled
// back to its bottom line.
void Screen::LineFeedStep(uint8_t& row) {
  if (row + 1 > state.WinBottom) {
    row = state.WinBottom;
    ScrollRegion(ScrollDirection::Up, 1, state.CurrentAttr, state.WinTop, state.WinLeft,
                 state.WinBottom, state.WinRight);
  } else {
    ++row;
  }
}

void Screen::ConsolePutChar(uint8_t c) {
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  switch (c) {
    case kReturn:
      column = state.WinLeft;
      break;
    case kLineFeed:
      LineFeedStep(row);
      break;
    case kBackspace:
      // Moves without erasing and stops at the window's left edge, never going up to the row
      // before.
      if (column != state.WinLeft) --column;
      break;
    case kBell: {
      pc::Regs q = CallRegs();
      q.ax = 0x0E00 | kBell;  // teletype output sounds the bell
      q.set_bh(state.Page);
      Int(0x10, q);
      // Leaves before SetCursorRaw, so ringing the bell does not write back a position.
      return;
    }
    default:
      // Stores the character without moving the cursor; the new position is worked out below and
      // set once at the end.
      PutCharAtCursor(c);
      if (column + 1 > state.WinRight) {
        column = state.WinLeft;
        LineFeedStep(row);
      } else {
        ++column;
      }
      break;
  }
  SetCursorRaw(row, column);
}

// Row and column are zero-based screen positions: row 2, column 5 with 80 columns gives offset
// 330. Nothing is clipped here, so the caller has to end a run at the window's right edge.
void Screen::WriteRun(uint8_t row, uint8_t column, std::string_view run) {
  if (run.empty()) return;
  const pc::FarPtr at{state.ScreenSegment, uint16_t((row * state.Columns + column) * 2)};
  StoreCells(at, run, state.CurrentAttr, state.AvoidSnow);
}

void Screen::ConsoleWrite(std::string_view text) {
  settings.BlankChar = ' ';
  // Without direct access to text memory each character goes through ConsolePutChar, which reads
  // and sets the cursor every time.
  if (!(state.WriteDirect && state.IsTextMode)) {
    for (char c : text) ConsolePutChar(uint8_t(c));
    BreakCheck();
    return;
  }
  uint8_t row, column;
  uint16_t shape;
  GetCursorRaw(row, column, shape);
  uint8_t run_row = row, run_column = column;
  size_t run_start = 0, run_length = 0;
  // Writes the pending run and starts the next one at `next`. Callers pass i + 1, which skips a
  // control character because run_length never counted it. For "AB", return, line feed, "C", the
  // return writes two cells, the line feed writes none, and the final flush writes "C".
  auto flush = [&](size_t next) {
    WriteRun(run_row, run_column, text.substr(run_start, run_length));
    run_start = next;
    run_length = 0;
  };
  auto begin = [&] {
    run_row = row;
    run_column = column;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (!EndsRun(c)) {
      ++run_length;
      if (column + 1 > state.WinRight) {
        // The run must reach video memory before LineFeedStep, since a scroll moves the cells
        // already stored and the run's row would no longer be right.
        flush(i + 1);
        LineFeedStep(row);
        column = state.WinLeft;
        begin();
      } else {
        ++column;
      }
      continue;
    }
    flush(i + 1);
    switch (c) {
      case kReturn: column = state.WinLeft; break;
      case kLineFeed: LineFeedStep(row); break;
      case kBackspace:
        if (column != state.WinLeft) --column;
        break;
      default:  // bell
        // The real cursor still stands where this call found it, but the bell case neither uses
        // nor changes it; row and column here stay in charge.
        ConsolePutChar(kBell);
        break;
    }
    begin();
  }
  flush(text.size());
  SetCursorRaw(row, column);
  BreakCheck();
}

// The buffer holds both the new line and the template, which is the previous line: bytes from n up
// to t are still the old text. Typing overwrites the template in place, and recalling merely
// echoes a byte and steps over it.
std::string Screen::ConsoleReadLine() {
  uint8_t* buf = line_buffer_.data();
  size_t n = 0;
  size_t t = template_length_;
  const size_t limit = (state.MaxLineInput == 0 || state.MaxLineInput > kLineLimit)
                           ? kLineLimit
                           : state.MaxLineInput;
  state.PendingScan = 0;
  // Backspace only moves, so a blank is written over the character and the cursor stepped back
  // again. The byte stays in the buffer, where Ctrl-D or Ctrl-F can bring it back.
  auto erase_one = [&] {
    ConsolePutChar(kBackspace);
    ConsolePutChar(' ');
    ConsolePutChar(kBackspace);
    --n;
  };
  auto recall_one = [&] {
    ConsolePutChar(buf[n]);
    ++n;
  };
  for (bool done = false; !done;) {
    const uint8_t c = ReadKeyChar();
    switch (c) {
      case 0x08:  // Backspace
      case 0x13:  // Ctrl-S
        if (n > 0) erase_one();
        break;
      case 0x04:  // Ctrl-D: one template character
        // The template includes its line ending, so the test for 0x20 stops recall there: after
        // "DIR" the stored length is 5, but only three characters come back.
        if (n < t && buf[n] >= 0x20) recall_one();
        break;
      case 0x1B:  // Esc
      case 0x7F:  // Ctrl-Backspace
      case 0x01:  // Ctrl-A
        while (n > 0) erase_one();
        break;
      case 0x06:  // Ctrl-F: the rest of the template
        while (n < t && buf[n] >= 0x20) recall_one();
        break;
      case kEofMark:
        // The mark is stored as the line's last byte without echo or line ending; when the key is
        // not enabled it is ignored.
        if (state.EofKeyEnabled) {
          buf[n++] = kEofMark;
          done = true;
        }
        break;
      case kReturn:
        ConsolePutChar(kReturn);
        ConsolePutChar(kLineFeed);
        buf[n++] = kReturn;
        buf[n++] = kLineFeed;
        done = true;
        break;
      default:
        if (c < 0x20 || n == limit) break;
        buf[n] = c;
        ConsolePutChar(c);
        ++n;
        // Text typed past the old template extends it, so it can be recalled after being erased.
        if (n > t) t = n;
        break;
    }
  }
  template_length_ = n;
  // A limit set by the caller holds for one line only.
  state.MaxLineInput = kLineLimit;
  return std::string(reinterpret_cast<const char*>(buf), n);
}

}  // namespace screen
