// mkhelpkit: writes HELPKIT.EXE, the extractor's executable image with the
// help kit's archive as its overlay.
//   mkhelpkit OUT.EXE NAME=FILE ...
// Each NAME is the member's DOS name, FILE the host file it is read from.
// Every member carries the same date (the PC's DOS epoch), so the same
// inputs always give the same bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "helpkit/archive.h"
#include "helpkit/program.h"
#include "pc/program/program_catalog.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkhelpkit OUT.EXE NAME=FILE ...\n");
    return 2;
  }
  std::vector<uint8_t> archive;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "mkhelpkit: %s: want NAME=FILE\n", argv[i]);
      return 2;
    }
    std::ifstream f(arg.substr(eq + 1), std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "mkhelpkit: cannot read %s\n", arg.substr(eq + 1).c_str());
      return 1;
    }
    helpkit::MemberInput in;
    in.name = arg.substr(0, eq);
    in.data.assign(std::istreambuf_iterator<char>(f), {});
    in.dos_date = (15 << 9) | (1 << 5) | 1;  // 1995-01-01
    in.dos_time = 0;
    if (!helpkit::AddMember(archive, in)) return 1;
  }
  helpkit::FinishArchive(archive);
  pc::dos::ProgramCatalog catalog;
  helpkit::AddToCatalog(catalog);
  if (!pc::dos::WriteProgramImage(catalog, helpkit::kHelpkitProgram, argv[1], std::move(archive))) {
    std::fprintf(stderr, "mkhelpkit: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
