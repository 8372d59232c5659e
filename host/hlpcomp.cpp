// Host tool hlpcomp: the help compiler on a drive C: that is the current
// host directory. Names on the command line and in INCLUDE lines are DOS
// names on that drive; none reaches outside it.
#include <filesystem>
#include <string>
#include <vector>

#include "helpc/hlpcomp.h"
#include "host/quibex_drive.h"
#include "pc/dosapi/host_file_api.h"

int main(int argc, char** argv) {
  pc::dosapi::HostFileApi files;
  host::QuibexDrive drive(files, std::filesystem::current_path());
  return helpc::RunHlpcomp(drive, std::vector<std::string>(argv + 1, argv + argc));
}
