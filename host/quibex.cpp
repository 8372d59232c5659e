// Host command-line tools quibex and quibex-keep: the relocation tool on
// the host's own files, with paths as the user gives them. Failures go to
// standard error and leave the executable as it was. QUIBEX_KEEP_BUILD
// selects the keep-list build.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/dosapi/host_file_api.h"
#include "reloc/quibex.h"

namespace {

constexpr reloc::Build kBuild = QUIBEX_KEEP_BUILD ? reloc::Build::Keep : reloc::Build::Ignore;

constexpr const char* kUsage =
    QUIBEX_KEEP_BUILD
        ? "Usage: quibex-keep [file [segment ...]]\n"
          "Rewrites a DOS executable so that its relocation entries, grouped by segment\n"
          "behind the marker ENDP, become the last part of its load image. Entries of the\n"
          "listed segments (hexadecimal, at most 16) stay in the relocation table; all\n"
          "others move into the block. The old file is kept with the extension .bak.\n"
          "\n"
          "  -h, --help   show this text\n"
          "  --version    show the version\n"
        : "Usage: quibex [file [segment ...]]\n"
          "Rewrites a DOS executable so that its relocation entries, grouped by segment\n"
          "behind the marker ENDP, become the last part of its load image. Entries of the\n"
          "listed segments (hexadecimal, at most 16) are left out of the block; the\n"
          "relocation table stays. The old file is kept with the extension .bak.\n"
          "\n"
          "  -h, --help   show this text\n"
          "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("%.*s\n", int(reloc::Banner(kBuild).size()), reloc::Banner(kBuild).data());
      return 0;
    }
  }
  pc::dosapi::HostFileApi files;
  return reloc::RunQuibex(kBuild, files, args);
}
