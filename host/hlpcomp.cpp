// Host tool hlpcomp: the help compiler on the host's own files. Paths are
// the user's, relative or absolute; INCLUDE names are read from the
// including file's folder; reports go to standard error, and a failed run
// leaves no output file behind. Both passes run in pieces on the host's
// threads (the same file and messages as the DOS program's run); when
// memory runs short for that, line by line.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "helpc/hlpcomp.h"
#include "host/thread_runner.h"
#include "pc/dosapi/host_file_api.h"

namespace {

constexpr const char kUsage[] =
    "Usage: hlpcomp [-q] InFile [OutFile]\n"
    "Compiles a help source (InFile and the files it includes) into a compressed\n"
    "help file.\n"
    "\n"
    "  InFile       the help source; .txt is added to a name without extension\n"
    "  OutFile      the help file; by default InFile with the extension .hlp\n"
    "  -q, /Q       no wrap warnings\n"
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
      std::puts("hlpcomp 5.21");
      return 0;
    }
  }
  pc::dosapi::HostFileApi files;  // its end removes an output not finished
  files.GatherWrites();           // a failed write gives the output up anyway
  host::ThreadRunner threads;
  try {
    return helpc::RunHlpcomp(files, args, &threads);
  } catch (const std::bad_alloc&) {  // even line by line
    std::fflush(stdout);
    std::fputs("hlpcomp: out of memory\n", stderr);
    return 1;
  }
}
