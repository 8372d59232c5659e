// Host tool hlpdump: shows a help file as text (header, topic slots, index
// order, topic texts). Exit code 0 for a sound file, 1 when the file cannot
// be read, is no help file, or holds a topic that does not decode.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "helpc/dump.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hlpdump FILE.HLP\n", stderr);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hlpdump: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool ok = false;
  const std::string text = helpc::DumpHelpFile(std::move(bytes), &ok);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return ok ? 0 : 1;
}
