// lzh_bench: our -lh1- against the peers on the same files of several MB,
// in one run, as whole processes.
//   packing:   lzh a   against the Java LHA library writing -lh1-
//   unpacking: lzh t   against lhasa t, on both archives
// Each figure is the best of five runs. The Java figure has the JVM's start
// (the same command on an empty file) taken off, so MB/s compare the
// packers, not the start-up. Peers that are not installed are left out.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

double BestSeconds(const fs::path& dir, const std::string& cmd, int runs = 5) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("cd '" + dir.string() + "' && " + cmd + " >/dev/null 2>&1").c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0) {
      std::fprintf(stderr, "failed: %s\n", cmd.c_str());
      std::exit(1);
    }
    best = std::min(best, s);
  }
  return best;
}

// Several MB of the kinds a help kit holds: prose-like text and executable-like bytes.
void MakeInputs(const fs::path& dir) {
  std::mt19937 rng(11);
  static const char* words[] = {"the ",    "help ",  "window ", "topic ",   "macro ", "key ",   "screen ",
                                "index ",  "file ",  "press ",  "resident ", "to ",    "of ",    "and ",
                                "\r\n",    "DOS ",   "page ",   "cross-reference "};
  std::string text;
  while (text.size() < 6'000'000) text += words[rng() % std::size(words)];
  std::ofstream(dir / "TEXT.TXT", std::ios::binary) << text;
  std::vector<char> bin(3'000'000);
  for (size_t i = 0; i < bin.size(); ++i) {
    // Runs of zeros, small integers and opcode-like repeats.
    const unsigned r = rng() % 16;
    bin[i] = r < 5 ? 0 : r < 10 ? char(rng() % 16) : char(rng());
  }
  std::ofstream(dir / "CODE.BIN", std::ios::binary).write(bin.data(), std::streamsize(bin.size()));
  std::ofstream(dir / "EMPTY.TXT");
}

}  // namespace

int main() {
  const pc::TempDir temp{"lzh_bench"};
  const fs::path& dir = temp.path();
  MakeInputs(dir);
  const double mb = double(fs::file_size(dir / "TEXT.TXT") + fs::file_size(dir / "CODE.BIN")) / 1e6;
  const std::string lzh = LZH_TOOL;
  std::printf("inputs: %.1f MB (TEXT.TXT, CODE.BIN)\n\n", mb);

  const double ours_pack = BestSeconds(dir, lzh + " a OURS.LZH TEXT.TXT CODE.BIN");
  const double ours_size = double(fs::file_size(dir / "OURS.LZH"));
  std::printf("%-34s %8.1f MB/s  packed %.4f of the input\n", "pack, lzh a", mb / ours_pack, ours_size / (mb * 1e6));

  const bool java = Have("java") && fs::exists("/usr/share/java/jlha.jar");
  if (java) {
    const std::string pack = std::string("java -cp /usr/share/java/jlha.jar ") + JLHA_PACK;
    const double start = BestSeconds(dir, pack + " NONE.LZH -lh1- EMPTY.TXT", 3);
    const double full = BestSeconds(dir, pack + " PEER.LZH -lh1- TEXT.TXT CODE.BIN", 3);
    const double peer_size = double(fs::file_size(dir / "PEER.LZH"));
    const double peer_rate = mb / std::max(full - start, 1e-3);
    std::printf("%-34s %8.1f MB/s  packed %.4f of the input (JVM start %.2f s taken off)\n",
                "pack, Java LHA library -lh1-", peer_rate, peer_size / (mb * 1e6), start);
    std::printf("  ours / peer: speed %.2fx, packed size %.4f (below 1.02 is within 2%%)\n",
                (mb / ours_pack) / peer_rate, ours_size / peer_size);
  }

  std::printf("\n");
  std::vector<std::string> archives = {"OURS.LZH"};
  if (java) archives.push_back("PEER.LZH");
  for (const auto& a : archives) {
    const double ours = BestSeconds(dir, lzh + " t " + a);
    std::printf("%-34s %8.1f MB/s\n", ("unpack " + a + ", lzh t").c_str(), mb / ours);
    if (Have("lhasa")) {
      const double peer = BestSeconds(dir, "lhasa t " + a);
      std::printf("%-34s %8.1f MB/s\n", ("unpack " + a + ", lhasa t").c_str(), mb / peer);
      std::printf("  ours / lhasa: speed %.2fx (at least 1 is the goal)\n", peer / ours);
    }
  }
  return 0;
}
