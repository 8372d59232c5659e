// The help window on a bare machine: the window library's test machine
// (video, a first-fit heap that counts its blocks and fails on request),
// plus a DOS that knows one file, HELP.HLP, held in memory, and a keyboard
// that hands out queued keys and then Esc for ever, so every display ends.
// Fast enough for a fuzz target that opens and shows every topic of a
// mutated file.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "viewer/help_window.h"
#include "windows/tests/test_pc.h"

namespace viewer::testing {

inline constexpr HelpColors kTestColors = {0x1E, 0x17, 0x1F, 0x70, 0x1B, 0x1C, 0x1D, 0x1A};

struct FilePc {
  FilePc();

  windows::testing::TestPc pc;
  pc::RoutineArena dos{pc.m, pc::FarPtr{0xF000, 0xE200}, 16, "test DOS"};
  std::vector<uint8_t> file;  // HELP.HLP
  std::deque<pc::KeyCode> keys;
  int opens = 0, closes = 0;  // of HELP.HLP
  std::vector<uint8_t> functions;  // AH of every INT 21h call, in order
  int failing_read = -1;      // this read (counted from the start) fails with a read fault
  // The read after `n` more reads fails.
  void FailReadAfter(int n) { failing_read = reads_ + n; }
  windows::WindowLibrary lib{pc.scr};
  HelpUnit unit;

  // Queues keys by BIOS key words.
  void Keys(std::initializer_list<pc::KeyCode> k) { keys.insert(keys.end(), k); }

 private:
  pc::Exit Dos(pc::Regs& r);
  pc::Exit Keyboard(pc::Regs& r);
  uint32_t pos_ = 0;
  int reads_ = 0;
  bool open_ = false;
};

// BIOS key words.
inline constexpr pc::KeyCode kEsc = 0x011B, kEnter = 0x1C0D, kUp = 0x4800, kDown = 0x5000,
                             kLeft = 0x4B00, kRight = 0x4D00, kPgUp = 0x4900, kPgDn = 0x5100,
                             kHome = 0x4700, kEnd = 0x4F00, kF1 = 0x3B00, kAltF1 = 0x6800;

}  // namespace viewer::testing
