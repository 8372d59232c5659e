// DOS directories with N files (500, 1500, 4500), in the PC model (manual
// clock), through the command interpreter:
// - DIR of the directory (find first, then find next for every name);
// - COPY *.TXT into an empty subdirectory (for every file: its source
//   looked up and opened, the target looked up and created).
// - COPY of a 1 MB file (256 writes) on a drive with a size limit beside N
//   files: the limit must not cost a walk of the drive for every write.
// The host time should grow with N, not N squared (counter "us_per_file").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

struct CrowdedPc {
  const pc::TempDir temp{"dos_dir_bench"};
  const fs::path dir = temp.path();
  std::unique_ptr<pc::Harness> h;
  explicit CrowdedPc(int64_t files, uint64_t size_limit = 0) {
    pc::dos::ExeSpec exe;
    exe.program = "COMMAND";
    pc::dos::WriteExecutable(dir / "COMMAND.COM", exe);
    for (int64_t i = 0; i < files; ++i) std::ofstream(dir / ("F" + std::to_string(i) + ".TXT")) << "x";
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{dir};
    cfg.drives['C'].size_limit = size_limit;
    shell::AddToCatalog(cfg.programs);
    h = std::make_unique<pc::Harness>(cfg);
    h->Boot();
  }
};

void PerFile(benchmark::State& state) {
  state.counters["us_per_file"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

void BM_DirOfManyFiles(benchmark::State& state) {
  CrowdedPc pc(state.range(0));
  for (auto _ : state) pc.h->Type("DIR > NUL<Enter>");
  PerFile(state);
}
BENCHMARK(BM_DirOfManyFiles)->Arg(500)->Arg(1500)->Arg(4500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyManyFiles(benchmark::State& state) {
  CrowdedPc pc(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(pc.dir / "D");
    fs::create_directory(pc.dir / "D");
    state.ResumeTiming();
    pc.h->Type("COPY *.TXT D > NUL<Enter>");
  }
  PerFile(state);
}
BENCHMARK(BM_CopyManyFiles)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_CopyOntoALimitedDrive(benchmark::State& state) {
  CrowdedPc pc(state.range(0), uint64_t(64) << 20);
  std::ofstream(pc.dir / "BIG.BIN", std::ios::binary) << std::string(1 << 20, 'b');
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(pc.dir / "COPY.BIN");
    state.ResumeTiming();
    pc.h->Type("COPY BIG.BIN COPY.BIN > NUL<Enter>");
  }
}
BENCHMARK(BM_CopyOntoALimitedDrive)->Arg(500)->Arg(4500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
