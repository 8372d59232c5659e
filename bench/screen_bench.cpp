// The screen unit's hot paths against plain memory copies of the same
// bytes: writing a row of text (WriteAt), copying a screenful between video
// memory and a buffer (CopyCells), and scrolling the whole screen up one
// line directly (ScrollRegion). Each reports cells per second; the memcpy
// baselines move the same number of bytes inside the same PC memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "pc/core/machine.h"
#include "pc/core/routine_arena.h"
#include "screen/screen.h"

namespace {

constexpr uint32_t kScreen = 0xB8000;
constexpr uint32_t kBuffer = 0x50000;
constexpr int kColumns = 80, kRows = 25, kCells = kColumns * kRows;

// A screen unit set up for a colour text screen without a BIOS: the cell
// writers only touch memory.
struct Rig {
  pc::Machine m;
  pc::RoutineArena arena{m, pc::FarPtr{0x2000, 0}, 16, "bench"};
  screen::Screen s{m, arena};
  Rig() {
    s.state.ScreenSegment = s.state.TargetSegment = 0xB800;
    s.settings.ScrollViaBios = false;
  }
};

// A row of 80 cells, and the longest string (255 cells).
void BM_WriteAt(benchmark::State& state) {
  Rig rig;
  const int n = int(state.range(0));
  const std::string row(size_t(n), 'x');
  uint8_t r = 1;
  for (auto _ : state) {
    rig.s.WriteAt(row, r, 1, 0x1F);
    r = uint8_t(r % kRows + 1);
    benchmark::DoNotOptimize(rig.m.mem().Linear(kScreen));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_WriteAt)->Arg(kColumns)->Arg(255);

void BM_MemcpyRow(benchmark::State& state) {
  Rig rig;
  const size_t bytes = 2 * size_t(state.range(0));
  uint8_t cells[2 * 255];
  std::memset(cells, 'x', sizeof cells);
  int r = 0;
  for (auto _ : state) {
    std::memcpy(rig.m.mem().Linear(kScreen + uint32_t(r * 2 * kColumns)), cells, bytes);
    r = (r + 1) % kRows;
    benchmark::DoNotOptimize(rig.m.mem().Linear(kScreen));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MemcpyRow)->Arg(kColumns)->Arg(255);

void BM_CopyCells(benchmark::State& state) {
  Rig rig;
  bool to_screen = false;
  for (auto _ : state) {
    const pc::FarPtr screen{0xB800, 0}, buffer{0x5000, 0};
    rig.s.CopyCells(to_screen ? buffer : screen, to_screen ? screen : buffer, kCells);
    to_screen = !to_screen;
    benchmark::DoNotOptimize(rig.m.mem().Linear(kBuffer));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(BM_CopyCells);

void BM_MemcpyScreen(benchmark::State& state) {
  Rig rig;
  bool to_screen = false;
  for (auto _ : state) {
    uint8_t* screen = rig.m.mem().Linear(kScreen);
    uint8_t* buffer = rig.m.mem().Linear(kBuffer);
    std::memcpy(to_screen ? screen : buffer, to_screen ? buffer : screen, 2 * kCells);
    to_screen = !to_screen;
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(BM_MemcpyScreen);

void BM_ScrollRegion(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.s.ScrollRegion(screen::ScrollDirection::Up, 1, 0x07, 0, 0, kRows - 1, kColumns - 1);
    benchmark::DoNotOptimize(rig.m.mem().Linear(kScreen));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(BM_ScrollRegion);

// The same bytes moved as one block and the last row filled.
void BM_MemmoveScroll(benchmark::State& state) {
  Rig rig;
  uint8_t blank[2 * kColumns];
  for (int i = 0; i < kColumns; ++i) blank[2 * i] = ' ', blank[2 * i + 1] = 0x07;
  for (auto _ : state) {
    uint8_t* screen = rig.m.mem().Linear(kScreen);
    std::memmove(screen, screen + 2 * kColumns, 2 * kColumns * (kRows - 1));
    std::memcpy(screen + 2 * kColumns * (kRows - 1), blank, sizeof blank);
    benchmark::DoNotOptimize(screen);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}
BENCHMARK(BM_MemmoveScroll);

}  // namespace
