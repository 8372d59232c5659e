// dospc run headless as a person scripts it: WINDEMO started from the
// command line, a key after five seconds, and then the screen (text and
// attributes) exactly as a plain boot leaves it, with exit status 0, on
// every kind of adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/harness/temp_dir.h"
#include "pc/program/exe_image.h"

namespace {

namespace fs = std::filesystem;

struct Drive {
  pc::TempDir dir{"windemo_dospc"};
  const fs::path path = dir.path();
  Drive() {
    for (auto [file, program] : {std::pair{"COMMAND.COM", "COMMAND"}, std::pair{"WINDEMO.EXE", "WINDEMO"}}) {
      pc::dos::ExeSpec exe;
      exe.program = program;
      pc::dos::WriteExecutable(path / file, exe);
    }
  }
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs dospc with `args`; returns its exit status.
int Dospc(const Drive& d, const std::string& args, const std::string& out) {
  const std::string cmd = std::string(DOSPC_BINARY) + " --headless --clock manual --drive C='" +
                          d.path.string() + "' " + args + " --until-idle --screen-out '" +
                          (d.path / (out + ".txt")).string() + "' --attrs-out '" +
                          (d.path / (out + ".att")).string() + "' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WinDemoDospc, EndsWithStatusZeroAndTheScreenOfAPlainBoot) {
  Drive d;
  for (const char* adapter : {"", "--adapter cga", "--adapter vga --rows 50", "--adapter mda",
                              "--adapter ega --rows 43"}) {
    SCOPED_TRACE(adapter);
    ASSERT_EQ(Dospc(d, adapter, "boot"), 0);
    EXPECT_EQ(Dospc(d, std::string(adapter) + " --run WINDEMO --keys '<wait 5000>x'", "demo"), 0);
    const std::string screen = Slurp(d.path / "demo.txt");
    EXPECT_EQ(screen, Slurp(d.path / "boot.txt"));
    EXPECT_EQ(Slurp(d.path / "demo.att"), Slurp(d.path / "boot.att"));
    EXPECT_NE(screen.find("C:\\>"), std::string::npos) << screen;
  }
}

TEST(WinDemoDospc, TheDanceIsOnTheScreenUntilTheKey) {
  Drive d;
  EXPECT_EQ(Dospc(d, "--run WINDEMO --max-seconds 3", "dance"), 0);
  const std::string screen = Slurp(d.path / "dance.txt");
  EXPECT_NE(screen.find("Brindleworks BWWINDOW Demonstration"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Window "), std::string::npos) << screen;
}

}  // namespace
