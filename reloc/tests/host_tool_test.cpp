// The host tools quibex and quibex-keep, run as a person runs them: in a
// directory, with a command line, reading the output and the files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <iterator>
#include <set>
#include <sstream>

#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

namespace fs = std::filesystem;

struct ToolResult {
  int code = -1;
  std::string out;
};

// Runs `tool` with `args` (already quoted for the shell) in `drive`, with
// `input` on standard input; the output goes to a file beside the drive.
ToolResult RunTool(const char* tool, const fs::path& drive, const std::string& args, const std::string& input = "") {
  const fs::path out = drive.parent_path() / "out.txt";
  const fs::path in = drive.parent_path() / "in.txt";
  std::ofstream(in) << input;
  const std::string cmd = std::string("cd '") + drive.string() + "' && '" + tool + "' " + args + " < '" + in.string() + "' > '" +
                          out.string() + "' 2>&1";
  ToolResult r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream f(out, std::ios::binary);
  r.out.assign(std::istreambuf_iterator<char>(f), {});
  return r;
}

// The names in `dir`, in upper case.
std::set<std::string> UpperNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    for (char& ch : n) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    names.insert(n);
  }
  return names;
}

class QuibexHostTool : public ::testing::Test {
 protected:
  void SetUp() override {
    RELOC_REQUIRE_FASM();
    exe = Segments(2, 3);
    ASSERT_FALSE(exe.empty());
    base = MakeTempDir();
    drive = base / "drive";
    fs::create_directories(drive / "sub");
  }
  void TearDown() override {
    std::error_code ec;
    if (!base.empty()) fs::remove_all(base, ec);
  }

  Bytes exe;
  fs::path base, drive;
};

TEST_F(QuibexHostTool, SameOutputAndFileAsTheLogicOnAnyDrive) {
  struct Case {
    const char* tool;
    Build build;
    std::string args;
    std::string input;
  };
  const Case cases[] = {
      {RELOC_QUIBEX, Build::Ignore, "prog 1000", ""},
      {RELOC_QUIBEX_KEEP, Build::Keep, "PROG.exe 0 nonsense 1000", ""},
      {RELOC_QUIBEX_KEEP, Build::Keep, "", "  prog\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    fs::remove_all(drive);
    fs::create_directories(drive);
    WriteFile((drive / "prog.exe").string(), exe);  // lower case: names match without regard to case
    const ToolResult r = RunTool(c.tool, drive, c.args, c.input);

    MemFileApi io;
    io.Put("PROG.EXE", exe);
    io.stdin_text = c.input;
    std::vector<std::string> args;
    std::istringstream words(c.args);
    for (std::string w; words >> w;) args.push_back(w);
    const int code = RunQuibex(c.build, io, args);

    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.out, io.stdout_text);
    EXPECT_EQ(ReadFile((drive / "prog.exe").string()), io.Get("PROG.EXE"));
    EXPECT_EQ(UpperNames(drive), (std::set<std::string>{"PROG.EXE", "PROG.BAK"}));
    const std::string backup = c.args.rfind("PROG", 0) == 0 ? "PROG.BAK" : "prog.BAK";
    EXPECT_EQ(ReadFile((drive / backup).string()), exe);
  }
}

TEST_F(QuibexHostTool, NamesStayInsideTheDrive) {
  const fs::path outside = base / "outside.exe";
  WriteFile(outside.string(), exe);
  fs::create_symlink(outside, drive / "link.exe");
  const std::string cases[] = {
      "../outside.exe", "'..\\outside.exe'", "sub/../../outside.exe", std::string("'") + outside.string() + "'",
      "D:outside.exe",  "link.exe",          "../outside",
  };
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    const ToolResult r = RunTool(RELOC_QUIBEX, drive, name);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("QUIBEX failed:  Input file open error\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(outside.string()), exe);
    EXPECT_FALSE(fs::exists(base / "outside.BAK"));
    EXPECT_FALSE(fs::exists(base / "outside.EX$"));
  }
  // A subdirectory of the drive is fine, with DOS separators.
  WriteFile((drive / "sub" / "Prog.Exe").string(), exe);
  const ToolResult r = RunTool(RELOC_QUIBEX, drive, "'\\SUB\\PROG'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(ReadFile((drive / "sub" / "PROG.BAK").string()), exe);
}

}  // namespace
}  // namespace reloc::testing
