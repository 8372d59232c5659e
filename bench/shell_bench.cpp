// The command interpreter in the PC model (manual clock):
// - a batch line of N nested IFs (10,000 and 200,000), run once per
//   iteration; the work must grow with N, not N squared, and the peak memory
//   stay near the line's own size (counter "peak_mb", the process's);
// - host time per line of a batch loop (counter "lines_per_s").
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pc/program/exe_image.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

struct ShellPc {
  const pc::TempDir temp{"shell_bench"};
  const fs::path dir = temp.path();
  std::unique_ptr<pc::Harness> h;
  ShellPc() {
    pc::dos::ExeSpec exe;
    exe.program = "COMMAND";
    pc::dos::WriteExecutable(dir / "COMMAND.COM", exe);
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{dir};
    shell::AddToCatalog(cfg.programs);
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
  }
};

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void BM_NestedIf(benchmark::State& state) {
  ShellPc s;
  std::string line = "@ECHO OFF\r\n";
  for (int64_t i = 0; i < state.range(0); ++i) line += "IF a==a ";
  line += "ECHO deep\r\n";
  std::ofstream(s.dir / "DEEP.BAT", std::ios::binary) << line;
  for (auto _ : state) s.h->Type("DEEP<Enter>");
  state.counters["peak_mb"] = PeakMb();
}
BENCHMARK(BM_NestedIf)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchLoopLines(benchmark::State& state) {
  ShellPc s;
  std::ofstream(s.dir / "LOOP.BAT", std::ios::binary) << "@ECHO OFF\r\nSET N=\r\n:L\r\nSET N=%N%x\r\n"
                                                        "IF NOT %N%==xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx GOTO L\r\n";
  constexpr int kLines = 3 + 40 * 3;
  for (auto _ : state) s.h->Type("LOOP<Enter>");
  state.counters["lines_per_s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BatchLoopLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
