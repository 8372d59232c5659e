// Host command-line tools quibex and quibex-keep: the relocation tool on
// the files of the current host directory. QUIBEX_KEEP_BUILD selects the
// keep-list build.
#include <filesystem>
#include <string>
#include <vector>

#include "host/quibex_drive.h"
#include "pc/dosapi/host_file_api.h"
#include "reloc/quibex.h"

int main(int argc, char** argv) {
  pc::dosapi::HostFileApi files;
  host::QuibexDrive drive(files, std::filesystem::current_path());
  const std::vector<std::string> args(argv + 1, argv + argc);
  return reloc::RunQuibex(QUIBEX_KEEP_BUILD ? reloc::Build::Keep : reloc::Build::Ignore, drive, args);
}
