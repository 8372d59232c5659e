// Rewriting a large executable (about 4 MB of load image, 4096 relocation
// entries in four segments) with each build of the relocation tool, as a
// whole process, side by side with cp copying the same file, in the same
// run. Reported: the tool's best time, cp's best time and their ratio.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/process_timer.h"
#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LargeExe : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State& state) override {
    temp.emplace("quibex_bench");
    dir = temp->path();
    if (dir.empty()) {
      state.SkipWithError("no temporary directory");
      return;
    }
    original = dir / "ORIGINAL.EXE";
    const std::string cmd = std::string(QUIBEX_BENCH_FASM) + " -m 262144 -d SEGS=4 -d PER=1024 -d PAD=4000000 " +
                            QUIBEX_BENCH_SAMPLES + "/segments.asm " + original.string() + " > /dev/null 2>&1";
    if (std::string(QUIBEX_BENCH_FASM).empty() || std::system(cmd.c_str()) != 0) {
      state.SkipWithError("fasm could not assemble the sample");
      return;
    }
    ready = true;
  }
  void TearDown(benchmark::State&) override { temp.reset(); }

  // Puts a fresh BIG.EXE in the folder and removes what a rewrite left.
  void Restore() {
    std::error_code ec;
    fs::remove(dir / "BIG.BAK", ec);
    fs::copy_file(original, dir / "BIG.EXE", fs::copy_options::overwrite_existing, ec);
  }

  void Rewrite(benchmark::State& state, const char* tool) {
    if (!ready) return;
    double best_tool = -1, best_cp = -1;
    for (auto _ : state) {
      Restore();
      const double c = bench::TimeProcess({"cp", "ORIGINAL.EXE", "COPY.EXE"}, dir.string(), "/dev/null");
      const double t = bench::TimeProcess({tool, "BIG"}, dir.string(), "/dev/null");
      if (t < 0 || c < 0) {
        state.SkipWithError("a process failed");
        return;
      }
      state.SetIterationTime(t);
      best_tool = best_tool < 0 ? t : std::min(best_tool, t);
      best_cp = best_cp < 0 ? c : std::min(best_cp, c);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(original)));
    state.counters["tool_ms"] = best_tool * 1e3;
    state.counters["cp_ms"] = best_cp * 1e3;
    state.counters["ratio"] = best_tool / best_cp;
  }

  std::optional<pc::TempDir> temp;
  fs::path dir, original;
  bool ready = false;
};

BENCHMARK_DEFINE_F(LargeExe, QuibexAgainstCp)(benchmark::State& state) { Rewrite(state, QUIBEX_EXE); }
BENCHMARK_DEFINE_F(LargeExe, QuibexKeepAgainstCp)(benchmark::State& state) { Rewrite(state, QUIBEX_KEEP_EXE); }

BENCHMARK_REGISTER_F(LargeExe, QuibexAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_REGISTER_F(LargeExe, QuibexKeepAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
