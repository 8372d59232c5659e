// The help compiler and the help file dump as whole processes on a source
// of about 30 MB made of the sample help source repeated, side by side with
// gzip -1 compressing the same source and gzip -dc expanding it, in the
// same run. Reported per benchmark: the tool's and the standard tool's
// median times, the median ratio of the two, and the machine's load
// average at the end (the tools use several threads, gzip one).
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench/process_timer.h"
#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The samples repeated with new topic numbers: each repetition numbers its
// topics (and the cross-references to them) 9 further on, and each topic's
// text stands kTextRepeats times. 400 repetitions keep the name table under
// 64 KB; the whole source is about 30 MB.
constexpr int kRepetitions = 400;
constexpr int kTextRepeats = 43;
constexpr int kTopicStride = 9;  // the samples use topics 1 to 9

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Starts(const std::string& line, const char* word) {
  for (size_t i = 0; word[i]; ++i)
    if (i >= line.size() || std::toupper(uint8_t(line[i])) != word[i]) return false;
  return true;
}

// "\x04N\x05" with N moved on by `by` (a reference to topic 0, the index, stays).
std::string Renumber(const std::string& line, int by) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    out += line[i];
    if (line[i] != '\x04') continue;
    size_t j = i + 1;
    while (j < line.size() && std::isdigit(uint8_t(line[j]))) ++j;
    if (j == i + 1) continue;
    const int n = std::stoi(line.substr(i + 1, j - i - 1));
    out += std::to_string(n == 0 ? 0 : n + by);
    i = j - 1;
  }
  return out;
}

// One sample file repeated: its text before the first topic once (when
// `first`), then every repetition's topics with their directives once and
// their text lines kTextRepeats times. INCLUDE lines are left out.
std::string Repeat(const fs::path& file, bool first) {
  struct Topic {
    std::string head;
    std::vector<std::string> directives, text;
  };
  std::vector<std::string> before;
  std::vector<Topic> topics;
  for (const std::string& line : ReadLines(file)) {
    if (Starts(line, "!TOPIC")) topics.push_back({line, {}, {}});
    else if (topics.empty()) before.push_back(line);
    else if (Starts(line, "!INDEX") || Starts(line, "!NOINDEX")) topics.back().directives.push_back(line);
    else if (!Starts(line, "!INCLUDE")) topics.back().text.push_back(line);
  }
  std::string out;
  if (first)
    for (const std::string& line : before) out += line + "\r\n";
  for (int r = 0; r < kRepetitions; ++r) {
    const int by = r * kTopicStride;
    for (const Topic& t : topics) {
      size_t at = 6;
      while (at < t.head.size() && t.head[at] == ' ') ++at;
      size_t end = at;
      while (end < t.head.size() && std::isdigit(uint8_t(t.head[end]))) ++end;
      out += "!TOPIC " + std::to_string(std::stoi(t.head.substr(at, end - at)) + by) + t.head.substr(end) + "\r\n";
      for (const std::string& line : t.directives) out += line + "\r\n";
      for (int k = 0; k < kTextRepeats; ++k)
        for (const std::string& line : t.text) out += Renumber(line, by) + "\r\n";
    }
  }
  return out;
}

// The source as a main file that includes the second one, and the two as
// one file for gzip.
class GeneratedSource {
 public:
  GeneratedSource() {
    const fs::path samples = HELPC_SAMPLES;
    const std::string main = Repeat(samples / "HELPDEMO.TXT", true) + "!INCLUDE PART2.TXT\r\n";
    const std::string sub = Repeat(samples / "HELPDEM2.TXT", false);
    Write("HELP.TXT", main);
    Write("PART2.TXT", sub);
    bytes_ = main.size() + sub.size();
    std::ofstream(dir_ / "ALL.TXT", std::ios::binary) << main << sub;
  }
  const fs::path& Dir() const { return dir_; }
  size_t Bytes() const { return bytes_; }

 private:
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  const pc::TempDir temp_{"hlpcomp_bench"};
  const fs::path dir_ = temp_.path();
  size_t bytes_ = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times `tool` against `standard` (both argv, run in the source's folder):
// each iteration runs the standard tool, then the tool, once each. Reported:
// the median times and the median of the iterations' ratios (the machine is
// shared, so a pair run back to back is the fairest comparison).
void SideBySide(benchmark::State& state, GeneratedSource& src, const std::vector<std::string>& tool,
                const std::vector<std::string>& standard, const std::string& tool_out, const std::string& standard_out) {
  const std::string dir = src.Dir().string();
  std::vector<double> tools, standards, ratios;
  for (auto _ : state) {
    const double s = bench::TimeProcess(standard, dir, standard_out);
    const double t = bench::TimeProcess(tool, dir, tool_out);
    if (t < 0 || s < 0) {
      state.SkipWithError("a process failed");
      return;
    }
    state.SetIterationTime(t);
    tools.push_back(t);
    standards.push_back(s);
    ratios.push_back(t / s);
  }
  state.SetBytesProcessed(int64_t(uint64_t(state.iterations()) * src.Bytes()));
  state.counters["source_MB"] = double(src.Bytes()) / 1e6;
  state.counters["tool_ms"] = Median(tools) * 1e3;
  state.counters["standard_ms"] = Median(standards) * 1e3;
  state.counters["ratio"] = Median(ratios);  // goal: 1.0 or less
  // The tools run on several threads, the standard ones on one: on a busy
  // machine the ratio says as much about the load as about the tools.
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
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

BENCHMARK(BM_HlpcompAgainstGzip1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_HlpdumpAgainstGzipDc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
