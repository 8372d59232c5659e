// The three host seams under the front end: where cells are drawn, where
// input bytes come from, and what the console around them is like. The
// terminal implements all three; tests and headless runs use the null and
// recording ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/frontend/frame.h"

namespace frontend {

class Display {
 public:
  virtual ~Display() = default;
  // A new screen geometry or attribute style: everything is drawn afresh.
  virtual void Reset(int cols, int rows, const TextStyle& style) = 0;
  // Cells row/col .. col + size - 1 (never past the end of the row).
  virtual void WriteRun(int row, int col, std::span<const Cell> cells) = 0;
  virtual void SetCaret(const Caret& caret) = 0;
  // Makes everything since the last flush visible at once.
  virtual void Flush() = 0;
};

// Bytes typed at the console. fd() is what the host waits on (poll); -1
// when there is never anything to read.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual int fd() const = 0;
  // Reads what is available without blocking; 0 when nothing is.
  virtual size_t Read(std::span<uint8_t> buf) = 0;
};

struct ConsoleSize {
  int cols = 80;
  int rows = 25;
};

// The console around the display and the input: its size, the host
// clipboard, the keyboard protocol it may offer, and the host's signals.
// Everything but Size has a do-nothing default for consoles without it.
class ConsoleServices {
 public:
  virtual ~ConsoleServices() = default;
  virtual ConsoleSize Size() const = 0;
  virtual void SetClipboard(std::string_view /*utf8*/) {}
  // Asks whether the kitty keyboard protocol is there (the answer comes as
  // input), and switches it on once it said so.
  virtual void QueryKeyboardProtocol() {}
  virtual void EnableKittyKeyboard() {}
  // Readable when a host signal arrived (-1: never); NextSignal says which
  // (0 when none is left).
  virtual int signal_fd() const { return -1; }
  virtual int NextSignal() { return 0; }
};

// ---- Null implementations: headless runs ------------------------------------

class NullDisplay final : public Display {
 public:
  void Reset(int, int, const TextStyle&) override {}
  void WriteRun(int, int, std::span<const Cell>) override {}
  void SetCaret(const Caret&) override {}
  void Flush() override {}
};

class NullInput final : public InputSource {
 public:
  int fd() const override { return -1; }
  size_t Read(std::span<uint8_t>) override { return 0; }
};

class FixedConsole final : public ConsoleServices {
 public:
  explicit FixedConsole(ConsoleSize size = {}) : size_(size) {}
  ConsoleSize Size() const override { return size_; }

 private:
  ConsoleSize size_;
};

}  // namespace frontend
