// The help compiler and the help file dump as whole processes on a
// generated source of about 30 MB and thousands of topics, side by side
// with gzip -1 compressing the same source and gzip -dc expanding it, in
// the same run. Reported per benchmark: the tool's time (best of the
// iterations), the standard tool's best time, and their ratio.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/process_timer.h"

namespace {

namespace fs = std::filesystem;

// The name table must stay under 64 KB: 4000 names of at most 9 characters.
constexpr int kTopics = 4000;
constexpr int kParagraphsPerTopic = 36;

// A deterministic source: named, indexed topics of wrapped paragraphs with
// highlights and cross-references, split over a main file and one included
// file.
class GeneratedSource {
 public:
  GeneratedSource() {
    std::string pattern = (fs::temp_directory_path() / "hlpcomp_bench_XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::string main = "; generated help source\n!WIDTH 76\n", sub;
    for (int t = 1; t <= kTopics; ++t) {
      std::string& out = t > kTopics / 2 ? sub : main;
      out += "!TOPIC " + std::to_string(t) + " Name " + std::to_string(t) + "\n";
      out += "!INDEX " + std::to_string(Next() % 50) + "\n";
      for (int p = 0; p < kParagraphsPerTopic; ++p) {
        for (int line = 0; line < 4; ++line) {
          for (int w = 0; w < 9; ++w) {
            const unsigned r = Next() % 40;
            if (r == 0) out += "\x04" + std::to_string(1 + Next() % kTopics) + "\x05" + Word() + "\x05";
            else if (r == 1) out += "\x01" + Word() + "\x01";
            else out += Word();
            out += ' ';
          }
          out += "\n";
        }
        out += "\n";
      }
    }
    main += "!INCLUDE PART2.TXT\n";
    Write("HELP.TXT", main);
    Write("PART2.TXT", sub);
    bytes_ = main.size() + sub.size();
    std::ofstream(dir_ / "ALL.TXT", std::ios::binary) << main << sub;
  }
  ~GeneratedSource() { fs::remove_all(dir_); }

  const fs::path& Dir() const { return dir_; }
  size_t Bytes() const { return bytes_; }

 private:
  unsigned Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 8;
  }
  std::string Word() {
    static constexpr const char* kWords[] = {
        "the", "help", "window", "shows", "a", "topic", "with", "pages", "and", "cross", "references",
        "to", "other", "topics", "press", "Enter", "follow", "key", "macro", "screen", "file", "of",
        "compiler", "text", "line", "index", "name", "number", "is", "in", "program", "resident"};
    return kWords[Next() % (sizeof kWords / sizeof kWords[0])];
  }
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  fs::path dir_;
  size_t bytes_ = 0;
  unsigned seed_ = 12345;
};

// Times `tool` against `standard` (both argv, run in the source's folder):
// each iteration runs the tool once; the standard tool runs as often before.
void SideBySide(benchmark::State& state, GeneratedSource& src, const std::vector<std::string>& tool,
                const std::vector<std::string>& standard, const std::string& tool_out, const std::string& standard_out) {
  const std::string dir = src.Dir().string();
  double best_tool = -1, best_standard = -1;
  for (auto _ : state) {
    const double s = bench::TimeProcess(standard, dir, standard_out);
    const double t = bench::TimeProcess(tool, dir, tool_out);
    if (t < 0 || s < 0) {
      state.SkipWithError("a process failed");
      return;
    }
    state.SetIterationTime(t);
    best_tool = best_tool < 0 ? t : std::min(best_tool, t);
    best_standard = best_standard < 0 ? s : std::min(best_standard, s);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * src.Bytes()));
  state.counters["source_MB"] = double(src.Bytes()) / 1e6;
  state.counters["tool_ms"] = best_tool * 1e3;
  state.counters["standard_ms"] = best_standard * 1e3;
  state.counters["ratio"] = best_tool / best_standard;  // goal: 1.0 or less
}

GeneratedSource& Source() {
  static GeneratedSource src;  // one source for the whole run, removed at its end
  return src;
}

void BM_HlpcompAgainstGzip1(benchmark::State& state) {
  GeneratedSource& src = Source();
  SideBySide(state, src, {HLPCOMP_EXE, "-q", "HELP.TXT"}, {"gzip", "-1", "-c", "ALL.TXT"}, "/dev/null",
             (src.Dir() / "ALL.TXT.gz").string());
  state.counters["factor"] = double(fs::file_size(src.Dir() / "HELP.HLP")) / double(src.Bytes());
  state.counters["gzip_factor"] = double(fs::file_size(src.Dir() / "ALL.TXT.gz")) / double(src.Bytes());
}

void BM_HlpdumpAgainstGzipDc(benchmark::State& state) {
  GeneratedSource& src = Source();
  if (!fs::exists(src.Dir() / "HELP.HLP") &&
      bench::TimeProcess({HLPCOMP_EXE, "-q", "HELP.TXT"}, src.Dir().string(), "/dev/null") < 0) {
    state.SkipWithError("compile failed");
    return;
  }
  if (!fs::exists(src.Dir() / "ALL.TXT.gz") &&
      bench::TimeProcess({"gzip", "-1", "-c", "ALL.TXT"}, src.Dir().string(), (src.Dir() / "ALL.TXT.gz").string()) < 0) {
    state.SkipWithError("gzip failed");
    return;
  }
  SideBySide(state, src, {HLPDUMP_EXE, "HELP.HLP"}, {"gzip", "-dc", "ALL.TXT.gz"}, "/dev/null", "/dev/null");
}

}  // namespace

BENCHMARK(BM_HlpcompAgainstGzip1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HlpdumpAgainstGzipDc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
