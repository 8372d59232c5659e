// A small stand-in for the BIOS and DOS services the screen unit calls, on
// a bare machine: just enough video, keyboard and vector services to drive
// the unit from a test, with every answer under the test's control and
// every call that matters recorded.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/routine_arena.h"
#include "screen/far_heap.h"

namespace screen::testing {

// Status port 3DAh of a CGA: bit 0 (display disabled) is set for `high`
// reads out of every `period`; bit 3 (vertical retrace) never.
class RetraceStatus : public pc::PortDevice {
 public:
  int reads = 0;
  int period = 4, high = 1;
  uint8_t In(uint16_t) override { return (reads++ % period) < high ? 0x01 : 0x00; }
  void Out(uint16_t, uint8_t) override {}
};

// Records every OUT to a port range (CRT controller, mode control, speaker).
class PortLog : public pc::PortDevice {
 public:
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  uint8_t value = 0;  // what reads return
  uint8_t In(uint16_t) override { return value; }
  void Out(uint16_t port, uint8_t v) override {
    writes.emplace_back(port, v);
    value = v;
  }
};

struct FakeBios {
  pc::Machine m;
  pc::Regs regs;  // the running program's registers (a stack in low memory)
  pc::Machine::Context context{m, regs};

  // Video answers.
  bool display_combination = true;  // INT 10h 1A00h known
  uint8_t active_code = 8, alternate_code = 0;
  bool ega_info = true;      // INT 10h 12h/10h known
  uint8_t ega_monitor = 0;   // BH: 0 colour, 1 monochrome
  std::optional<uint16_t> shadow_segment;  // answer of INT 10h FE00h
  // INT 11h answers from the equipment word in the BIOS data area.

  // Keyboard: the BIOS buffer.
  std::deque<uint16_t> keys;
  int idle_calls = 0;     // INT 28h
  int ctrl_c_calls = 0;   // INT 23h
  std::string teletype;   // INT 10h 0Eh
  std::string dos_output; // INT 21h 02h
  std::optional<uint8_t> exit_code;  // INT 21h 4Ch
  std::vector<uint16_t> video_calls;  // AX of every INT 10h call

  // DOS memory: a bump allocator over a fixed arena.
  uint16_t next_free_segment = 0x3000;
  uint16_t memory_limit_segment = 0x9000;

  FakeBios();
  // Text mode set-up without a BIOS call: mode, columns, rows, page start.
  void SetTextMode(uint8_t mode, uint8_t columns = 80, uint8_t rows = 25);
  void SetCursor(uint8_t row, uint8_t column, uint8_t page = 0);
  uint16_t Segment() const;  // segment of the displayed page
  // The cell at 0-based (row, column) of the displayed page.
  uint8_t CharAt(int row, int column) const;
  uint8_t AttrAt(int row, int column) const;
  std::string RowText(int row, int from = 0, int count = -1) const;
  void FillScreen(uint8_t c, uint8_t attr);
  // Counts BIOS timer ticks at 0040:006C as the timer interrupt would.
  void StartTicks();

  pc::RoutineArena program_arena{m, pc::FarPtr{0x2000, 0x0000}, 64, "test program"};

 private:
  pc::Exit Video(pc::Regs& r);
  pc::Exit Keyboard(pc::Regs& r);
  pc::Exit Dos(pc::Regs& r);
  void BiosScroll(bool up, const pc::Regs& r);

  pc::RoutineArena bios_{m, pc::FarPtr{0xF000, 0xE000}, 256, "test BIOS"};
  int empty_polls_ = 0;
};

// A bump heap in a fixed region with a limit, for SaveRect tests.
class TestHeap : public FarHeap {
 public:
  TestHeap(uint16_t segment, uint32_t capacity) : next_(segment), capacity_(capacity) {}
  bool Allocate(uint32_t bytes, pc::FarPtr& out) override;
  void Free(pc::FarPtr, uint32_t bytes) override { freed += bytes; }
  uint32_t used = 0, freed = 0;

 private:
  uint16_t next_;
  uint32_t capacity_;
};

}  // namespace screen::testing
