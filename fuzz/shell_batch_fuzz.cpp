// The command interpreter running an arbitrary batch file in the PC model,
// for a little virtual time: whatever the file says, the PC never faults,
// gives the baton back within its budget, and powers off on request.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pc/program/exe_image.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"
#include "shell/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pc::TempDir temp{"fuzz_shell"};
  if (temp.path().empty()) return 0;
  const std::filesystem::path& dir = temp.path();
  {
    std::ofstream(dir / "FUZZ.BAT", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::ofstream(dir / "DATA.TXT") << "one\r\ntwo\r\n";
    pc::dos::ExeSpec exe;
    exe.program = "COMMAND";
    pc::dos::WriteExecutable(dir / "COMMAND.COM", exe);
    pc::PcConfig cfg;
    cfg.drives['C'] = pc::DriveConfig{dir};
    shell::AddToCatalog(cfg.programs);
    pc::Harness h(cfg);
    h.Boot();
    if (h.state() != pc::GuestState::Idle) std::abort();
    // The keys only go on their way: Type would run for its whole budget.
    for (const pc::ScriptEvent& e : pc::ParseKeyScript("FUZZ A B<Enter>").events)
      h.KeyChange(e.key, e.kind == pc::ScriptEvent::Kind::Press);
    const pc::GuestState s = h.RunUntilIdle(300);
    if (s == pc::GuestState::Faulted) std::abort();
    h.PowerOff();
    if (h.state() != pc::GuestState::Off) std::abort();
  }
  return 0;
}
