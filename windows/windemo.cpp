/*
 * Plays a window demonstration on a text screen until a key arrives, then closes the windows and
 * yields an exit code. Start builds a background window, an off-screen picture and nine windows;
 * Dance then changes one at random, and End takes them down. The moves and resizes act on the
 * library's top window, so current_ must name that window, and Dance raises each newly chosen one
 * before using it. The parity of a window's index decides its content: random text for even, a
 * part of the picture for odd. Running out of memory in Start or when raising leads to Fatal,
 * which skips End.
 */
#include "windows/windemo.h"

#include <algorithm>

#include "pc/abi/bda.h"

namespace windows {

namespace {
constexpr std::string_view kMainTitle = " Brindleworks BWWINDOW Demonstration ";
constexpr std::array<std::string_view, 4> kPictureBlock = {
    "    Windows     ", "  that can be   ", " Moved Stacked  ", " Scrolled Sized "};
constexpr std::string_view kFatalMessage = "Insufficient Memory\r\n";
// The index order must match room in MoveWindow.
constexpr int kStepX[4] = {+1, -1, -1, +1};  // up-right, up-left, down-left, down-right
constexpr int kStepY[4] = {-1, -1, +1, +1};
// The picture is tiled exactly by blocks of 4 rows and 16 columns: 15 down make 60, 8 across make
// 128.
constexpr uint16_t kPictureRows = 60, kPictureColumns = 128;

int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

// Yields 0 to n - 1, and 0 for n = 0, which avoids a division by zero. The seed must not be zero,
// since the shifts would keep it zero forever; Start sets its lowest bit for that reason.
uint32_t WinDemo::Random(uint32_t n) {
  // xorshift32; any generator seeded from the clock serves.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return n == 0 ? 0 : seed_ % n;
}

// Characters run from 32 to 127, so no line holds a carriage return or line feed. A negative
// length gives an empty line.
std::string WinDemo::RandomLine(int length) {
  std::string line(size_t(std::max(length, 0)), ' ');
  for (char& c : line) c = char(Random(96) + 32);
  return line;
}

// The output window is widened to the full screen before clearing, so that the clear reaches every
// cell and the message lands in row 1.
void WinDemo::Fatal() {
  auto& st = s_.state;
  lib_.AimAtScreen();
  s_.SetWindow(1, 1, uint8_t(st.Columns), uint8_t(st.Rows));
  s_.PlainText();
  s_.ClearWindow();
  s_.UnderlineCursor();
  s_.SetBlinkMode(true);
  s_.ConsoleWrite(kFatalMessage);
  exit_code_ = 1;
}

bool WinDemo::Start() {
  if (!lib_.StartWindows()) {
    exit_code_ = 1;
    return false;
  }
  auto& st = s_.state;
  s_.settings.ProbeShadowBuffer = true;
  s_.RefreshScreenState();
  s_.settings.ScrollViaBios = false;
  st.BreakEnabled = false;
  // Set before the first NewWindow, because a window takes its zoom flag when it is created.
  lib_.settings.ZoomOpen = true;
  lib_.settings.ZoomStepDelay = 10;
  lib_.settings.ZoomBeep = false;
  max_lines_ = st.AvoidSnow ? 5 : 15;
  s_.HideCursor();
  s_.SetBlinkMode(false);
  s_.settings.FrameChars = screen::kDoubleLineFrame;

  if (!lib_.NewWindow(background_, 1, 1, uint8_t(st.Columns), uint8_t(st.Rows), true, true, false,
                      0x3B, 0x3E, 0x4E, kMainTitle) ||
      !lib_.ShowOnTop(background_)) {
    Fatal();
    return false;
  }
  // The time of day: the BIOS tick count.
  seed_ = (s_.machine().mem().Read32(pc::bda::At(pc::bda::kTickCount)) * 2654435761u) | 1;

  if (!lib_.NewOffScreen(picture_, kPictureRows, kPictureColumns)) {
    Fatal();
    return false;
  }
  lib_.FillOffScreen(picture_, 0x00, ' ');
  lib_.AimAtOffScreen(picture_);
  for (int i = 0; i <= 14; ++i)
    for (int j = 0; j <= 7; ++j) {
      const VideoAttr attr = VideoAttr(Random(255) + 1);
      for (int line = 0; line < 4; ++line)
        s_.WriteAt(kPictureBlock[size_t(line)], uint8_t(4 * i + 1 + line), uint8_t(16 * j + 1), attr);
    }
  lib_.AimAtScreen();

  // On 80 by 25 these are 26 and 16; Random stays below them, so a window gets at most 25 extra
  // columns and 15 extra rows.
  spread_x_ = st.Columns / 3;
  spread_y_ = (2 * st.Rows - 1) / 3;
  for (int k = 0; k <= 8; ++k) {
    if (!CreateWindow(k) || !ShowWindow(k)) {
      Fatal();
      return false;
    }
  }
  // Window 8 was shown last and is therefore on top.
  current_ = 8;
  return true;
}

bool WinDemo::CreateWindow(int k) {
  const int columns = s_.state.Columns, rows = s_.state.Rows;
  int left, right, top, bottom;
  // Draws again until both edges fit. With 80 columns, left 60 and 20 extra would end at 92 and is
  // rejected.
  do {
    left = int(Random(uint32_t(columns)));
    right = left + 12 + int(Random(uint32_t(spread_x_)));
  } while (!(left > 1 && right < columns));
  do {
    top = int(Random(uint32_t(rows - 1)));
    bottom = top + 3 + int(Random(uint32_t(spread_y_)));
  } while (!(top > 1 && bottom < rows - 1));
  VideoAttr a;
  // Tested after the mono conversion, on the value actually used: 0x77 would be text in its own
  // background colour and is drawn again.
  do {
    a = s_.ToMonoAttr(VideoAttr(Random(255) + 1));
  } while ((a & 0x0F) == (a >> 4));
  const std::string title = " Window " + std::to_string(k) + " ";
  if (!lib_.NewWindow(windows_[size_t(k)], uint8_t(left), uint8_t(top), uint8_t(right),
                      uint8_t(bottom), true, false, true, a, 0x0E, 0x1E, title))
    return false;
  lib_.SetDimFrame(windows_[size_t(k)], screen::kSingleLineFrame, 0x07, 0x07);
  return true;
}

bool WinDemo::ShowWindow(int k) {
  if (!lib_.ShowOnTop(windows_[size_t(k)])) return false;
  FillWindow(k);
  return true;
}

// Full-width lines carry no line ends and rely on wrapping at the window's edge. The extra last
// line is one column short, so it does not wrap; 2 lines of width 11 write 11, 11 and 10
// characters.
void WinDemo::WriteRandomLines(int lines, int width) {
  for (int i = 0; i < lines; ++i) s_.ConsoleWrite(RandomLine(width));
  s_.ConsoleWrite(RandomLine(width - 1));
}

void WinDemo::FillWindow(int k) {
  const TextWindow& w = *windows_[size_t(k)];
  s_.CursorTo(1, 1);
  if (k % 2 == 1) {
    // Centres the view: for text rows 3 to 12 the start row is (60 - 9) / 2 = 25.
    lib_.ShowOffScreenPart(picture_, uint16_t((kPictureRows - (w.InBottom - w.InTop)) / 2),
                           uint16_t((kPictureColumns - (w.InRight - w.InLeft)) / 2));
    s_.WaitMs(15);
  } else {
    WriteRandomLines(w.InBottom - w.InTop + 1, w.InRight - w.InLeft + 1);
  }
}

void WinDemo::MoveWindow(int k) {
  const TextWindow& w = *windows_[size_t(k)];
  const int columns = s_.state.Columns, rows = s_.state.Rows;
  // Free diagonal steps per direction, limited by the nearer edge. With Right 70 and Top 6 on 80
  // columns, up-right has min(9, 4) = 4.
  const int room[4] = {
      std::min(columns - w.Right - 1, w.Top - 2), std::min(w.Left - 1, w.Top - 2),
      std::min(w.Left - 1, rows - w.Bottom - 1), std::min(columns - w.Right - 1, rows - w.Bottom - 1)};
  int best = 0, direction = 0;
  // Only a strictly larger room wins, so a tie goes to the direction looked at first; the random
  // scan order varies which one that is.
  const bool forward = Random(2) == 0;
  for (int n = 0; n < 4; ++n) {
    const int d = forward ? n : 3 - n;
    if (room[d] > best) {
      best = room[d];
      direction = d;
    }
  }
  if (best == 0) return;
  for (int steps = int(Random(uint32_t(best))) + 1; steps > 0; --steps) {
    if (k % 2 == 0) {
      s_.ConsoleWrite("\r\n");
      const int n = std::min(max_lines_, int(Random(uint32_t(w.InBottom - w.InTop))));
      WriteRandomLines(n, w.InRight - w.InLeft + 1);
    }
    if (!lib_.ShiftTop(int16_t(kStepX[direction]), int16_t(kStepY[direction]))) break;
  }
}

// Left and Top stay put. The redraws can end because the window is at least 13 by 4 and already
// fits, so the smallest offsets, 12 and 3, fit as well.
void WinDemo::ResizeWindow(int k) {
  const TextWindow& w = *windows_[size_t(k)];
  const int columns = s_.state.Columns, rows = s_.state.Rows;
  int new_right, new_bottom;
  do {
    new_right = w.Left + 12 + int(Random(uint32_t(spread_x_)));
  } while (!(new_right < columns));
  do {
    new_bottom = w.Top + 3 + int(Random(uint32_t(spread_y_)));
  } while (!(new_bottom <= rows - 1));
  int dx = Sign(new_right - w.Right), dy = Sign(new_bottom - w.Bottom);
  // w is the live record, so its edges follow each stretch. An axis that arrives stops while the
  // other goes on: 2 columns and 1 row to grow means steps (1, 1), then (1, 0).
  while (w.Right != new_right || w.Bottom != new_bottom) {
    if (!lib_.StretchTop(int16_t(dx), int16_t(dy), ' ')) break;
    FillWindow(k);
    if (w.Right == new_right) dx = 0;
    if (w.Bottom == new_bottom) dy = 0;
  }
}

void WinDemo::ScrollWindow(int k) {
  if (k % 2 == 0) return;
  const TextWindow& w = *windows_[size_t(k)];
  // The last start row at which the view still fits: 10 text rows give 51, showing rows 51 to 60.
  const int span_rows = kPictureRows - (w.InBottom - w.InTop);
  const int span_columns = kPictureColumns - (w.InRight - w.InLeft);
  int row = span_rows / 2, column = span_columns / 2;
  const int target_row = int(Random(uint32_t(span_rows))) + 1;
  const int target_column = int(Random(uint32_t(span_columns))) + 1;
  int dr = Sign(target_row - row), dc = Sign(target_column - column);
  while (row != target_row || column != target_column) {
    lib_.ShowOffScreenPart(picture_, uint16_t(row), uint16_t(column));
    s_.WaitMs(20);
    if (row == target_row) dr = 0;
    if (column == target_column) dc = 0;
    row += dr;
    column += dc;
  }
}

bool WinDemo::Dance() {
  do {
    const uint32_t r = Random(6);
    if (r == 0) {
      ResizeWindow(current_);
    } else if (r <= 4) {
      MoveWindow(current_);
    } else {
      ScrollWindow(current_);
    }
    // With a key waiting no further window is raised, and the loop ends with the key still unread
    // for End.
    if (!s_.KeyWaiting()) {
      current_ = int(Random(9));
      if (!lib_.RaiseWindow(windows_[size_t(current_)])) {
        Fatal();
        return false;
      }
    }
  } while (!s_.KeyWaiting());
  return true;
}

void WinDemo::End() {
  // Takes the key that ended the dance, so it is not left for whatever reads the keyboard next.
  s_.ReadKeyCode();
  while (TextWindow* w = lib_.HideTop()) lib_.FreeWindow(w);
  s_.UnderlineCursor();
  s_.SetBlinkMode(true);
  exit_code_ = 0;
}

int WinDemo::Run() {
  if (Start() && Dance()) End();
  return exit_code_;
}

int RunWinDemo(screen::Screen& s) {
  // The demo keeps a reference to the library, so the library is declared first and outlives it.
  WindowLibrary lib(s);
  WinDemo demo(s, lib);
  return demo.Run();
}

}  // namespace windows
