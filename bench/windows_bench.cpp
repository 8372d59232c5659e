// One ShiftTop, StretchTop and RaiseWindow on an 80 x 50 screen holding ten
// windows (a background and nine overlapping windows with kept contents and
// shadows). Each benchmark also reports how many screen cells one operation
// changes, against the full screen, and (when the build has the front end)
// the bytes one step sends to a terminal against a full repaint.
#include <benchmark/benchmark.h>

#include <memory>

#ifdef WINDOWS_BENCH_TERMINAL
#include "host/frontend/ansi_display.h"
#include "host/frontend/repaint.h"
#endif
#include "windows/library.h"
#include "windows/tests/test_pc.h"

namespace {

using windows::TextWindow;
using windows::WindowLibrary;
using windows::testing::TestPc;

struct Scene {
  TestPc pc{80, 50};
  WindowLibrary lib{pc.scr};
  std::vector<TextWindow*> windows;

  Scene() {
    lib.StartWindows();
    lib.settings.CastShadows = true;
    pc.Pattern();
    TextWindow* background = nullptr;
    lib.NewWindow(background, 1, 1, 80, 50, true, true, false, 0x3B, 0x3E, 0x4E, " Background ");
    lib.ShowOnTop(background);
    for (int k = 0; k < 9; ++k) {
      TextWindow* w = nullptr;
      const uint8_t left = uint8_t(3 + 5 * k), top = uint8_t(3 + 4 * k);
      lib.NewWindow(w, left, top, uint8_t(left + 30), uint8_t(top + 12), true, true, true,
                    uint8_t(0x17 + k), 0x0E, 0x1E, " Window ");
      lib.SetDimFrame(w, screen::kSingleLineFrame, 0x07, 0x07);
      lib.ShowOnTop(w);
      pc.scr.ConsoleWrite("Some text in the window that wraps over a line or two.");
      windows.push_back(w);
    }
  }
  int CellsChanged(const std::vector<uint16_t>& before) const {
    const auto after = pc.Cells();
    int n = 0;
    for (size_t i = 0; i < after.size(); ++i) n += after[i] != before[i];
    return n;
  }
};

#ifdef WINDOWS_BENCH_TERMINAL
frontend::Frame FrameOf(const std::vector<uint16_t>& cells) {
  frontend::Frame f(80, 50);
  for (size_t i = 0; i < cells.size(); ++i)
    f.cells[i] = frontend::Cell{uint8_t(cells[i]), uint8_t(cells[i] >> 8)};
  return f;
}

// Bytes the front end sends to repaint `after` over `before`, and a full redraw.
std::pair<size_t, size_t> TerminalBytes(const std::vector<uint16_t>& before,
                                        const std::vector<uint16_t>& after) {
  size_t bytes = 0;
  frontend::AnsiDisplay display(frontend::ColorDepth::Ansi16,
                                [&](std::string_view s) { bytes += s.size(); });
  frontend::Repainter rp;
  rp.Paint(FrameOf(before), display);
  bytes = 0;
  rp.Paint(FrameOf(after), display);
  const size_t step = bytes;
  rp.Invalidate();
  bytes = 0;
  rp.Paint(FrameOf(after), display);
  return {step, bytes};
}
#endif

void Report(benchmark::State& state, Scene& s, const std::vector<uint16_t>& before) {
  state.counters["cells_changed"] = s.CellsChanged(before);
  state.counters["cells_full_repaint"] = 80 * 50;
#ifdef WINDOWS_BENCH_TERMINAL
  const auto [step, full] = TerminalBytes(before, s.pc.Cells());
  state.counters["terminal_bytes"] = double(step);
  state.counters["terminal_bytes_full"] = double(full);
#endif
}

void BM_ShiftTop(benchmark::State& state) {
  Scene s;
  auto before = s.pc.Cells();
  s.lib.ShiftTop(1, 1);
  Report(state, s, before);
  int16_t d = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.lib.ShiftTop(d, d));
    d = int16_t(-d);
  }
}
BENCHMARK(BM_ShiftTop);

void BM_StretchTop(benchmark::State& state) {
  Scene s;
  auto before = s.pc.Cells();
  s.lib.StretchTop(1, 1, ' ');
  Report(state, s, before);
  int16_t d = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.lib.StretchTop(d, d, ' '));
    d = int16_t(-d);
  }
}
BENCHMARK(BM_StretchTop);

void BM_RaiseWindow(benchmark::State& state) {
  Scene s;
  auto before = s.pc.Cells();
  s.lib.RaiseWindow(s.lib.WindowList()[1]);
  Report(state, s, before);
  for (auto _ : state) {
    // The lowest of the nine each time: every window is lifted and laid back.
    benchmark::DoNotOptimize(s.lib.RaiseWindow(s.lib.WindowList()[1]));
  }
}
BENCHMARK(BM_RaiseWindow);

}  // namespace

BENCHMARK_MAIN();
