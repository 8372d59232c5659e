// Rewriting a large executable (about 4 MB of load image, 4096 relocation
// entries in four segments) with each build of the relocation tool, next to
// copying the same file with cp and in process.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/quibex_drive.h"
#include "pc/dosapi/host_file_api.h"
#include "reloc/quibex.h"

namespace {

namespace fs = std::filesystem;

class LargeExe : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State& state) override {
    std::string pattern = (fs::temp_directory_path() / "quibex_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      state.SkipWithError("no temporary directory");
      return;
    }
    dir = pattern;
    original = dir / "ORIGINAL.EXE";
    const std::string cmd = std::string(QUIBEX_BENCH_FASM) + " -m 262144 -d SEGS=4 -d PER=1024 -d PAD=4000000 " +
                            QUIBEX_BENCH_SAMPLES + "/segments.asm " + original.string() + " > /dev/null 2>&1";
    if (std::string(QUIBEX_BENCH_FASM).empty() || std::system(cmd.c_str()) != 0) {
      state.SkipWithError("fasm could not assemble the sample");
      return;
    }
    ready = true;
  }
  void TearDown(benchmark::State&) override {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  // Puts a fresh BIG.EXE on the drive and removes what a rewrite left.
  void Restore() {
    std::error_code ec;
    fs::remove(dir / "BIG.BAK", ec);
    fs::copy_file(original, dir / "BIG.EXE", fs::copy_options::overwrite_existing, ec);
  }

  void Rewrite(benchmark::State& state, reloc::Build build) {
    if (!ready) return;
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
      state.PauseTiming();
      Restore();
      state.ResumeTiming();
      pc::dosapi::HostFileApi files(stdin, sink);
      host::QuibexDrive drive(files, dir);
      if (reloc::RunQuibex(build, drive, {"BIG"}) != 0) state.SkipWithError("rewrite failed");
    }
    std::fclose(sink);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(original)));
  }

  fs::path dir, original;
  bool ready = false;
};

BENCHMARK_DEFINE_F(LargeExe, QuibexRewrite)(benchmark::State& state) { Rewrite(state, reloc::Build::Ignore); }

BENCHMARK_DEFINE_F(LargeExe, QuibexKeepRewrite)(benchmark::State& state) { Rewrite(state, reloc::Build::Keep); }

// The same file copied by cp, process start included.
BENCHMARK_DEFINE_F(LargeExe, CopyWithCp)(benchmark::State& state) {
  if (!ready) return;
  const std::string cmd = "cp '" + original.string() + "' '" + (dir / "COPY.EXE").string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(original)));
}

// The same file copied in process, without a process start.
BENCHMARK_DEFINE_F(LargeExe, CopyInProcess)(benchmark::State& state) {
  if (!ready) return;
  for (auto _ : state) {
    std::error_code ec;
    fs::copy_file(original, dir / "COPY.EXE", fs::copy_options::overwrite_existing, ec);
    if (ec) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(original)));
}

// Wall-clock time: cp's work happens in another process.
BENCHMARK_REGISTER_F(LargeExe, QuibexRewrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(LargeExe, QuibexKeepRewrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(LargeExe, CopyWithCp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(LargeExe, CopyInProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
