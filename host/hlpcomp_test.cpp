// The host tools as a person runs them: files in a host directory, a
// command line, the exit code, the files and the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "helpc/hlpcomp.h"
#include "helpc/tests/mem_file_api.h"

namespace {

namespace fs = std::filesystem;

class HlpcompToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hlpcomp_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drive");
    dir_ = root_ / "drive";
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Runs a tool in the drive directory with standard input at its end.
  int Run(const std::string& exe, const std::string& args, std::string& out) {
    const std::string cmd = "cd '" + dir_.string() + "' && '" + exe + "' " + args + " </dev/null >'" +
                            (root_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    out = Read(root_ / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_, dir_;
};

TEST_F(HlpcompToolTest, CompilesLikeTheDosProgramAndDumps) {
  std::string src = "!TOPIC 1 Intro\nSee \x04" "2\x05more\x05.\n!INCLUDE sub.txt\n";
  for (int i = 0; i < 9; ++i) src += "!NOWRAP\n\x04" "2\x05open\nclose\x05\n";  // nine warnings, one pause
  const std::string sub = "!TOPIC 2 More\n!INDEX 1\nThe second topic.\n";
  Write(dir_ / "help.txt", src);
  Write(dir_ / "Sub.TXT", sub);
  std::string out;
  ASSERT_EQ(Run(HLPCOMP_EXE, "help", out), 0) << out;
  EXPECT_NE(out.find("Press any key to continue, <Esc> to quit"), std::string::npos);
  ASSERT_TRUE(fs::exists(dir_ / "HELP.HLP"));

  helpc::testing::MemFileApi mem;
  mem.Put("HELP.TXT", src);
  mem.Put("SUB.TXT", sub);
  ASSERT_EQ(helpc::RunHlpcomp(mem, {"help"}), 0);
  const std::vector<uint8_t> want = mem.Get("HELP.HLP");
  EXPECT_EQ(Read(dir_ / "HELP.HLP"), std::string(want.begin(), want.end()));

  ASSERT_EQ(Run(HLPDUMP_EXE, "HELP.HLP", out), 0) << out;
  EXPECT_NE(out.find("  TopicSlots 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Index order\n      2 \"More\"\n      1 \"Intro\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Topic 1 \"Intro\"\n|See [2:more]. |"), std::string::npos) << out;
  // The included topic stays open after its file ends: the rest of the main file joins it.
  EXPECT_NE(out.find("Topic 2 \"More\"\n|The second topic. [2:open|\n|close]|\n|[2:open|"), std::string::npos) << out;
}

TEST_F(HlpcompToolTest, NamesStayOnTheDrive) {
  Write(root_ / "outside.txt", "!TOPIC 1\nsecret\n");
  Write(dir_ / "help.txt", "!TOPIC 1\n!INCLUDE ..\\outside.txt\n");
  std::string out;
  EXPECT_EQ(Run(HLPCOMP_EXE, "help", out), 1);
  EXPECT_NE(out.find("..\\outside.txt not found"), std::string::npos) << out;
  EXPECT_EQ(Run(HLPCOMP_EXE, "'..\\outside'", out), 1);
  EXPECT_NE(out.find("Cannot create C:\\..\\OUTSIDE.HLP"), std::string::npos) << out;
  EXPECT_EQ(Run(HLPCOMP_EXE, "help 'd:\\x.hlp'", out), 1);
  EXPECT_FALSE(fs::exists(root_ / "OUTSIDE.HLP"));
}

TEST_F(HlpcompToolTest, DumpRefusesWhatIsNoHelpFile) {
  Write(dir_ / "bad.hlp", "BWH1 and more than a header of bytes here");
  std::string out;
  EXPECT_EQ(Run(HLPDUMP_EXE, "bad.hlp", out), 1);
  EXPECT_NE(out.find("no BWH2 mark"), std::string::npos) << out;
  EXPECT_EQ(Run(HLPDUMP_EXE, "missing.hlp", out), 1);
}

}  // namespace
