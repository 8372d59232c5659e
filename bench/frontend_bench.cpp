// Bytes written to the terminal per repaint (counter "bytes") for typical
// screen changes, against a full redraw; and the host CPU the front end's
// repaint cadence and the PC use while a program waits for a key
// (counter "cpu_percent", of one core).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <thread>

#include "host/frontend/ansi_display.h"
#include "host/frontend/repaint.h"
#include "host/frontend/screen_reader.h"
#include "pc/pc.h"

#ifdef FRONTEND_BENCH_SHELL
#include <filesystem>

#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "shell/program.h"
#endif

namespace {

using frontend::Cell;
using frontend::Frame;

// A busy screen: a directory listing in light grey, a blue status line.
Frame Listing(int shift = 0) {
  Frame f(80, 25);
  for (int r = 0; r < 24; ++r) {
    const std::string line = "FILE" + std::to_string(r + shift) + "    TXT      " +
                             std::to_string((r + shift) * 1234) + "  12-20-26  5:58p";
    for (size_t c = 0; c < line.size() && c < 80; ++c) f.at(r, int(c)).ch = uint8_t(line[c]);
  }
  for (int c = 0; c < 80; ++c) f.at(24, c) = Cell{' ', 0x1F};
  f.caret = {23, 4, frontend::CaretShape::Underline};
  return f;
}

// Paints `before`, then measures the repaint to `after`.
void MeasureChange(benchmark::State& state, const std::function<void(Frame&)>& change,
                   bool full = false) {
  size_t bytes = 0;
  frontend::AnsiDisplay display(frontend::ColorDepth::Ansi16,
                                [&](std::string_view s) { bytes += s.size(); });
  size_t per_repaint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frontend::Repainter rp;
    Frame f = Listing();
    rp.Paint(f, display);
    change(f);
    if (full) rp.Invalidate();
    bytes = 0;
    state.ResumeTiming();
    rp.Paint(f, display);
    per_repaint = bytes;
  }
  state.counters["bytes"] = double(per_repaint);
}

void BM_NothingChanged(benchmark::State& s) { MeasureChange(s, [](Frame&) {}); }
void BM_TypedCharacter(benchmark::State& s) {
  MeasureChange(s, [](Frame& f) {
    f.at(23, 4).ch = 'd';
    f.caret.col = 5;
  });
}
void BM_CaretMove(benchmark::State& s) { MeasureChange(s, [](Frame& f) { f.caret.row = 3; }); }
void BM_NewOutputLine(benchmark::State& s) {
  MeasureChange(s, [](Frame& f) {
    const std::string line = "        1 file(s)      1234 bytes";
    for (size_t c = 0; c < line.size(); ++c) f.at(22, int(c)).ch = uint8_t(line[c]);
  });
}
void BM_PopupWindow(benchmark::State& s) {  // a 40x10 framed box in other colours
  MeasureChange(s, [](Frame& f) {
    for (int r = 7; r < 17; ++r)
      for (int c = 20; c < 60; ++c) f.at(r, c) = Cell{uint8_t(r == 7 || r == 16 ? 0xCD : ' '), 0x4F};
  });
}
void BM_ScrollOneLine(benchmark::State& s) {
  MeasureChange(s, [](Frame& f) {
    const Frame next = Listing(1);
    for (int r = 0; r < 24; ++r)
      for (int c = 0; c < 80; ++c) f.at(r, c) = next.at(r, c);
  });
}
void BM_FullRedraw(benchmark::State& s) { MeasureChange(s, [](Frame&) {}, true); }

BENCHMARK(BM_NothingChanged);
BENCHMARK(BM_TypedCharacter);
BENCHMARK(BM_CaretMove);
BENCHMARK(BM_NewOutputLine);
BENCHMARK(BM_PopupWindow);
BENCHMARK(BM_ScrollOneLine);
BENCHMARK(BM_FullRedraw);

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A real-time PC waiting for a key — at the command interpreter's prompt
// when the build has one, else in INT 16h — with the front end reading and
// repainting the screen at its quiet rate (10 per second) for 5 s.
void BM_IdleWhileWaitingForAKey(benchmark::State& state) {
  for (auto _ : state) {
    pc::PcConfig cfg;
    cfg.clock = pc::ClockMode::RealTime;
#ifdef FRONTEND_BENCH_SHELL
    const pc::TempDir temp{"frontend_bench"};
    const std::filesystem::path& drive = temp.path();
    pc::dos::WriteExecutable(drive / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}});
    cfg.drives['C'].root = drive;
    shell::AddToCatalog(cfg.programs);
    state.SetLabel("at the prompt");
#else
    state.SetLabel("in INT 16h");
#endif
    pc::Pc pc(cfg);
#ifdef FRONTEND_BENCH_SHELL
    pc.Boot();
#else
    pc.Boot([](pc::Machine& m) {
      pc::Regs r;
      r.ss = 0x0800;
      r.sp = 0x1000;
      pc::Machine::Context c(m, r);
      m.Sti();
      for (;;) {
        pc::Regs q = r;
        q.ax = 0x1000;
        m.Int(0x16, q);
      }
    });
#endif
    frontend::Repainter rp;
    size_t bytes = 0;
    frontend::AnsiDisplay display(frontend::ColorDepth::Ansi16,
                                  [&](std::string_view s) { bytes += s.size(); });
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) {
      Frame f;
      pc.machine().WithBaton([&] { f = frontend::ReadFrame(pc); });
      rp.Paint(f, display);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
#ifdef FRONTEND_BENCH_SHELL
    Frame last;
    pc.machine().WithBaton([&] { last = frontend::ReadFrame(pc); });
    if (last.at(0, 0).ch != 'C' && last.at(1, 0).ch != 'C') state.SkipWithError("no prompt on the screen");
#endif
    pc.machine().PowerOff();
  }
}
BENCHMARK(BM_IdleWhileWaitingForAKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
