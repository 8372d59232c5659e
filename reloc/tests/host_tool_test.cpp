// The host tools quibex and quibex-keep, run as a person runs them: in a
// folder, with a command line, reading standard output and standard error
// and the files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "pc/harness/temp_dir.h"
#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

namespace fs = std::filesystem;

// The code stays -1 when the command did not exit normally, so it matches neither 0 nor 1.
struct ToolResult {
  int code = -1;
  std::string out, err;
};

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs `tool` with `args` (already quoted for the shell) in `dir`, with
// `input` on standard input; the output goes to files beside the folder.
ToolResult RunTool(const char* tool, const fs::path& dir, const std::string& args, const std::string& input = "") {
  // These files lie beside the folder so that they do not show up when a test lists it.
  const fs::path out = dir.parent_path() / "out.txt", err = dir.parent_path() / "err.txt";
  const fs::path in = dir.parent_path() / "in.txt";
  // The temporary stream is closed at the end of this statement, so the input is written out
  // before the shell opens it; an empty input also clears what an earlier run left.
  std::ofstream(in) << input;
  // The tool starts only if the folder change succeeds; args stays unquoted so that the shell
  // splits it into words.
  const std::string cmd = std::string("cd '") + dir.string() + "' && '" + tool + "' " + args + " < '" + in.string() +
                          "' > '" + out.string() + "' 2> '" + err.string() + "'";
  ToolResult r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// The names in `dir`, sorted.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class QuibexHostTool : public ::testing::Test {
 protected:
  void SetUp() override {
    RELOC_REQUIRE_FASM();
    exe = Segments(2, 3);
    ASSERT_FALSE(exe.empty());
    // Without a temporary folder the paths below would be relative, and a test that clears dir
    // would delete inside the current folder.
    ASSERT_FALSE(temp.path().empty());
    base = temp.path();
    dir = base / "work";
    fs::create_directories(dir / "sub");
    fs::create_directories(base / "outside");
  }
  pc::TempDir temp{"reloc"};
  Bytes exe;
  fs::path base, dir;
};

TEST_F(QuibexHostTool, SameOutputAndFileAsTheLogic) {
  struct Case {
    const char* tool;
    Build build;
    std::string args;
    std::string input;
    const char* backup;  // the backup's name: the added extension follows the name's case
  };
  // The third case has no arguments, so both the tool and the logic must take the name from
  // standard input.
  const Case cases[] = {
      {RELOC_QUIBEX, Build::Ignore, "prog 1000", "", "prog.bak"},
      {RELOC_QUIBEX_KEEP, Build::Keep, "PROG.exe 0 nonsense 1000", "", "PROG.BAK"},
      {RELOC_QUIBEX_KEEP, Build::Keep, "", "  prog\n", "prog.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Clears the previous case's output, and the folder sub with it, so that only the program and
    // its backup remain to be listed.
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteFile((dir / "prog.exe").string(), exe);  // found whatever the case of the name
    const ToolResult r = RunTool(c.tool, dir, c.args, c.input);

    MemFileApi io;
    io.Put("PROG.EXE", exe);
    io.stdin_text = c.input;
    std::vector<std::string> args;
    // Splitting at blanks matches the shell only because these arguments contain no quotes.
    std::istringstream words(c.args);
    for (std::string w; words >> w;) args.push_back(w);
    const int code = RunQuibex(c.build, io, args);

    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.out, io.stdout_text);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile((dir / "prog.exe").string()), io.Get("PROG.EXE"));
    // The rewritten program keeps the name found on disk, while the backup follows the typed name:
    // PROG.exe leaves prog.exe and PROG.BAK.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"prog.exe", c.backup}));
    EXPECT_EQ(ReadFile((dir / c.backup).string()), exe);
  }
}

TEST_F(QuibexHostTool, AnyHostPathWorks) {
  const fs::path outside = base / "outside" / "Tool.exe";
  // Covers a relative path, an absolute one, one passing through sub, and one with backslashes,
  // which are quoted because the shell would otherwise drop them.
  const std::string cases[] = {"../outside/Tool.exe", "'" + outside.string() + "'", "sub/../../outside/tool",
                               "'..\\outside\\TOOL'"};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(base / "outside");
    fs::create_directories(base / "outside");
    WriteFile(outside.string(), exe);
    const ToolResult r = RunTool(RELOC_QUIBEX, dir, name);
    EXPECT_EQ(r.code, 0) << r.err;
    // The rewritten file and the backup, named as the user typed the name.
    const std::set<std::string> names = Names(base / "outside");
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& n : names) {
      // The length test keeps substr from getting a start position outside a short name.
      const bool backup = n.size() > 4 && (n.substr(n.size() - 4) == ".bak" || n.substr(n.size() - 4) == ".BAK");
      // Equality with the original must hold for the backup and fail for the rewritten file.
      EXPECT_EQ(ReadFile((base / "outside" / n).string()) == exe, backup) << n;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"sub"}));
  }
}

TEST_F(QuibexHostTool, ALinkNamedLikeTheTemporaryFileIsNotFollowed) {
  WriteFile((dir / "RELOCS.EXE").string(), exe);
  // The link points at a file that does not exist, so writing through it would create EVIL.BIN
  // outside the folder.
  fs::create_symlink("../outside/EVIL.BIN", dir / "RELOCS.EX$");
  const ToolResult r = RunTool(RELOC_QUIBEX, dir, "RELOCS");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(base / "outside" / "EVIL.BIN"));
  EXPECT_EQ(ReadFile((dir / "RELOCS.BAK").string()), exe);
  EXPECT_NE(ReadFile((dir / "RELOCS.EXE").string()), exe);
  // The link is gone too: it had the temporary file's name, which a finished run does not leave
  // behind.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"RELOCS.BAK", "RELOCS.EXE", "sub"}));
}

TEST_F(QuibexHostTool, FailuresGoToStderrAndLeaveTheFolderAsItWas) {
  Bytes no_relocs = exe;
  SetWord(no_relocs, 6, 0);
  WriteFile((dir / "PLAIN.EXE").string(), no_relocs);
  WriteFile((dir / "TEXT.EXE").string(), Bytes(40, 'x'));
  struct Case {
    const char* args;
    std::string err;
  };
  // PLAIN has its relocation count set to 0, which gives a message of its own but the same exit
  // code 1.
  const Case cases[] = {
      {"missing", Fails("Input file open error")},
      {"TEXT", Fails("Not an EXE file")},
      {"PLAIN", "\nNo relocation table entries present, QUIBEX aborted\n"},
      {"sub", Fails("Input file open error")},
  };
  const std::set<std::string> before = Names(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolResult r = RunTool(RELOC_QUIBEX, dir, c.args);
    EXPECT_EQ(r.code, 1);
    // The opening lines stay on standard output; only the failure moves to standard error.
    EXPECT_EQ(r.out, Head(Build::Ignore));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Names(dir), before);
  }
}

TEST_F(QuibexHostTool, HelpAndVersion) {
  for (const char* tool : {RELOC_QUIBEX, RELOC_QUIBEX_KEEP}) {
    // In the last case the option follows a name for which no file exists, so exit code 0 shows
    // that help takes precedence over the run.
    for (const char* arg : {"--help", "-h", "prog -h"}) {
      SCOPED_TRACE(std::string(tool) + " " + arg);
      const ToolResult r = RunTool(tool, dir, arg);
      EXPECT_EQ(r.code, 0);
      // With position 0, rfind matches the text only at the very start.
      EXPECT_EQ(r.out.rfind("Usage: quibex", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
    const ToolResult v = RunTool(tool, dir, "--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("QUIBEX 1.11", 0), 0u) << v.out;
  }
  EXPECT_EQ(Names(dir), (std::set<std::string>{"sub"}));
}

}  // namespace
}  // namespace reloc::testing
