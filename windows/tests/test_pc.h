// A bare machine with just the services the window library and the demo
// reach through the screen unit: cursor shape (INT 10h 01h), the keyboard
// (INT 16h 00h/01h, INT 28h), the PC's own timer, port 61h and speaker (which
// record every tone), and a first-fit heap of PC memory whose failures a test
// can provoke.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/routine_arena.h"
#include "pc/devices/pit.h"
#include "pc/devices/speaker.h"
#include "pc/devices/system_control.h"
#include "screen/screen.h"

namespace windows::testing {

// Paragraph blocks in [first, limit); `fail_after` allocations succeed, then
// every further one fails (negative: never fail).
class TestHeap : public screen::FarHeap {
 public:
  TestHeap(uint16_t first, uint16_t limit) : first_(first), limit_(limit) {}
  bool Allocate(uint32_t bytes, pc::FarPtr& out) override;
  void Free(pc::FarPtr block, uint32_t bytes) override;
  size_t outstanding() const { return blocks_.size(); }
  int fail_after = -1;
  int allocations = 0;
  // Sizes of the allocations made, in bytes, in order.
  std::vector<uint32_t> sizes;
  // Frees of a block not handed out, or of a different size than asked.
  int bad_frees = 0;

 private:
  struct Block {
    uint16_t paragraphs;
    uint32_t bytes;
  };
  uint16_t first_, limit_;
  std::map<uint16_t, Block> blocks_;
};

// Colour status port 3DAh: display-disabled toggles with every read.
class RetraceStatus : public pc::PortDevice {
 public:
  uint8_t In(uint16_t) override { return (reads++ & 1) ? 0x01 : 0x00; }
  void Out(uint16_t, uint8_t) override {}
  uint64_t reads = 0;
};

struct TestPc {
  // `display_code` is what the display-combination service reports
  // (8: VGA colour, 2: CGA).
  explicit TestPc(uint8_t columns = 80, uint8_t rows = 25, uint8_t display_code = 8);
  ~TestPc();

  pc::Machine m;
  pc::Regs regs;
  pc::Machine::Context context{m, regs};
  pc::RoutineArena bios{m, pc::FarPtr{0xF000, 0xE000}, 64, "test BIOS"};
  pc::RoutineArena program{m, pc::FarPtr{0x2000, 0x0000}, 64, "test program"};
  screen::Screen scr{m, program};
  TestHeap heap{0x3000, 0x9000};
  // Ports 40h-43h and 61h, wired as in a PC (no tick: channel 0 is never loaded).
  pc::Pit pit{m};
  pc::SystemControlPort port61;
  pc::Speaker speaker{m, pit, port61};
  RetraceStatus status;

  // A key that becomes available once virtual time reaches `key_at_ms`.
  std::optional<uint16_t> key;
  double key_at_ms = 0;

  // The screen's cells as (character, attribute) words, row after row.
  std::vector<uint16_t> Cells() const;
  uint16_t Cell(int column, int row) const;  // 1-based
  std::string RowText(int row) const;        // 1-based, characters only
  void Fill(uint8_t c, uint8_t attr);
  // A pattern in which every cell differs from its neighbours.
  void Pattern();
  double NowMs() const;
  // The timer divisor of each tone the speaker played, from tone `first` on.
  std::vector<uint32_t> ToneDivisors(size_t first = 0) const;

 private:
  pc::Exit Video(pc::Regs& r);
  uint8_t columns_, display_code_;
  pc::Exit Keyboard(pc::Regs& r);
};

}  // namespace windows::testing
