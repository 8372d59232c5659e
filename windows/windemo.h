// The window demonstration: a framed background window, nine framed windows
// at random places (the even ones full of random characters, the odd ones
// showing part of a large off-screen picture), then a random dance of moves,
// resizes, scrolls and raises until a key is pressed, and every window
// closing with the zoom effect.
//
// The demo runs on a started screen unit; it starts the window library
// itself. Run() returns the program's exit code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/screen.h"
#include "windows/library.h"

namespace windows {

class WinDemo {
 public:
  WinDemo(screen::Screen& s, WindowLibrary& lib) : s_(s), lib_(lib) {}

  int Run();

  // The parts of Run, for tests: Start() false means a fatal error or a
  // refused start (exit code in exit_code()).
  bool Start();
  bool Dance();  // until a key is waiting; false after a fatal error
  void End();
  int exit_code() const { return exit_code_; }

  const std::array<TextWindow*, 9>& DemoWindows() const { return windows_; }
  TextWindow* Background() const { return background_; }

 private:
  uint32_t Random(uint32_t n);
  std::string RandomLine(int length);
  bool CreateWindow(int k);
  bool ShowWindow(int k);
  void FillWindow(int k);
  void WriteRandomLines(int lines, int width);
  void MoveWindow(int k);
  void ResizeWindow(int k);
  void ScrollWindow(int k);
  void Fatal();

  screen::Screen& s_;
  WindowLibrary& lib_;
  TextWindow* background_ = nullptr;
  std::array<TextWindow*, 9> windows_{};
  int current_ = 8;
  int max_lines_ = 15;
  int spread_x_ = 0, spread_y_ = 0;
  OffScreen picture_;
  uint32_t seed_ = 1;
  int exit_code_ = 0;
};

// The program: starts the window library over `s` and runs the demo.
int RunWinDemo(screen::Screen& s);

}  // namespace windows
