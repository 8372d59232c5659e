// The help compiler on a generated source of tens of megabytes and
// thousands of topics, through the host tool's drive and files, measured
// against gzip -1 on the same source in the same run. Reported: MB/s of
// source read, and the compression factor of both as output file bytes /
// source bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "helpc/help_file.h"
#include "helpc/hlpcomp.h"
#include "host/quibex_drive.h"
#include "pc/dosapi/host_file_api.h"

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
    dir_ = fs::temp_directory_path() / ("hlpcomp_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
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

void BM_Hlpcomp(benchmark::State& state) {
  GeneratedSource src;
  std::FILE* devnull = std::fopen("/dev/null", "w");
  double factor = 0;
  for (auto _ : state) {
    pc::dosapi::HostFileApi files(stdin, devnull);
    host::QuibexDrive drive(files, src.Dir());
    if (helpc::RunHlpcomp(drive, {"/Q", "HELP"}) != 0) {
      state.SkipWithError("compile failed");
      break;
    }
    state.PauseTiming();
    helpc::HelpFile f;
    std::ifstream in(src.Dir() / "HELP.HLP", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t file_size = bytes.size();
    if (f.Load(std::move(bytes)) != helpc::LoadResult::Ok) {
      state.SkipWithError("bad output");
      break;
    }
    factor = double(file_size) / double(src.Bytes());
    state.ResumeTiming();
  }
  std::fclose(devnull);
  state.SetBytesProcessed(int64_t(state.iterations() * src.Bytes()));
  state.counters["source_MB"] = double(src.Bytes()) / 1e6;
  state.counters["factor"] = factor;
}

void BM_Gzip1(benchmark::State& state) {
  GeneratedSource src;
  const std::string in = (src.Dir() / "ALL.TXT").string(), out = (src.Dir() / "ALL.GZ").string();
  const std::string cmd = "gzip -1 -c '" + in + "' > '" + out + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("gzip failed");
  state.SetBytesProcessed(int64_t(state.iterations() * src.Bytes()));
  state.counters["source_MB"] = double(src.Bytes()) / 1e6;
  state.counters["factor"] = double(fs::file_size(out)) / double(src.Bytes());
}

}  // namespace

BENCHMARK(BM_Hlpcomp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Gzip1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
