// HLPCOMP.EXE in the PC model, started from the DOS prompt, writes the same
// help file as the host tool from the same source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "helpc/program.h"
#include "pc/dos/exe_image.h"
#include "pc/harness/harness.h"
#include "shell/program.h"

namespace helpc {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Dirs {
  fs::path root = fs::temp_directory_path() / ("hlpcomp_pc_" + std::to_string(::getpid()));
  Dirs() {
    fs::remove_all(root);
    for (const char* d : {"pc", "host"}) {
      fs::create_directories(root / d);
      for (const char* f : {"HELPDEMO.TXT", "HELPDEM2.TXT"})
        fs::copy_file(fs::path(HELPC_SAMPLES) / f, root / d / f);
    }
  }
  ~Dirs() { fs::remove_all(root); }
};

TEST(HlpcompProgramTest, SameFileInThePcModelAndOnTheHost) {
  Dirs dirs;
  const std::string cmd = "cd '" + (dirs.root / "host").string() + "' && '" HLPCOMP_EXE "' /Q HELPDEMO > out.txt < /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  pc::PcConfig cfg;
  cfg.drives['C'] = pc::DriveConfig{dirs.root / "pc"};
  shell::AddToCatalog(cfg.programs);
  AddToCatalog(cfg.programs);
  for (const auto& [file, program] : {std::pair{"COMMAND.COM", "COMMAND"}, {"HLPCOMP.EXE", "HLPCOMP"}}) {
    ASSERT_TRUE(pc::dos::WriteProgramImage(cfg.programs, program, dirs.root / "pc" / file));
  }
  pc::Harness h(cfg);
  h.Boot();
  ASSERT_TRUE(h.Type("HLPCOMP /Q HELPDEMO<Enter>"));
  ASSERT_EQ(h.state(), pc::GuestState::Idle) << h.fault();

  const std::string from_pc = Slurp(dirs.root / "pc" / "HELPDEMO.HLP");
  ASSERT_FALSE(from_pc.empty()) << h.Text();
  EXPECT_EQ(from_pc, Slurp(dirs.root / "host" / "HELPDEMO.HLP"));
}

}  // namespace
}  // namespace helpc
