// The host tools hlpcomp and hlpdump as a person runs them: in a folder of
// the host, with a command line, reading the exit code, the files, standard
// output and standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "helpc/hlpcomp.h"
#include "pc/tests/mem_file_api.h"
#include "pc/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What one run of a tool left behind. The code stays -1 unless the shell exited normally.
struct Result {
  int code = -1;
  std::string out, err;
};

// Each test gets a fresh tree: the tools run in root_/work, with a subfolder docs inside it and a
// sibling folder outside for paths that leave the work folder.
class HostToolTest : public ::testing::Test {
 protected:
  pc::TempDir temp_{"hlpcomp_tool"};
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
    dir_ = root_ / "work";
    fs::create_directories(dir_ / "docs");
    fs::create_directories(root_ / "outside");
  }

  // Binary mode keeps the bytes as given, so that line ends and control characters can be compared
  // exactly.
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Runs a tool in the work folder, standard input at its end.
  Result Run(const std::string& exe, const std::string& args) {
    // The paths are quoted here but args goes to the shell as it is, so a caller quotes a name
    // itself where it needs to. The captured streams land in root_, not in dir_, and therefore
    // never show up in Names(dir_).
    const std::string cmd = "cd '" + dir_.string() + "' && '" + exe + "' " + args + " </dev/null >'" +
                            (root_ / "out.txt").string() + "' 2>'" + (root_ / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    Result r;
    // A tool killed by a signal gives -1 or the shell's 128 plus the signal number; the tests
    // expect 0 or 1, so a crash fails them.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Read(root_ / "out.txt");
    r.err = Read(root_ / "err.txt");
    return r;
  }
  // The names in a folder, sorted, as one string.
  static std::string Names(const fs::path& d) {
    // Directory iteration has no fixed order, and the set supplies one. It compares bytes, so
    // capitals come before small letters, and each name, the last included, is followed by a
    // space.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
    std::string r;
    for (const std::string& n : names) r += n + " ";
    return r;
  }

  fs::path root_, dir_;
};

const std::string kTopic = "!TOPIC 1 One\nSome text.\n";

TEST_F(HostToolTest, CompilesLikeTheDosProgramAndDumps) {
  // The literal is split after \x04 because a hex escape takes in every hex digit that follows:
  // "\x042" would be one character, not a control byte and the digit 2.
  std::string src = "!TOPIC 1 Intro\nSee \x04" "2\x05more\x05.\n!INCLUDE sub.txt\n";
  for (int i = 0; i < 9; ++i) src += "!NOWRAP\n\x04" "2\x05open\nclose\x05\n";  // nine warnings, one pause
  const std::string sub = "!TOPIC 2 More\n!INDEX 1\nThe second topic.\n";
  Write(dir_ / "help.txt", src);
  Write(dir_ / "Sub.TXT", sub);  // found whatever its case
  Result r = Run(HLPCOMP_EXE, "help");
  ASSERT_EQ(r.code, 0) << r.err;
  // Input is not a terminal: the pause does not wait.
  EXPECT_NE(r.err.find("Press any key to continue, <Esc> to quit\nWARNING: "), std::string::npos) << r.err;
  // Into a file nothing is drawn in place.
  EXPECT_EQ(r.err.find_first_of("\r\b"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find_first_of("\r\b"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
  EXPECT_EQ(r.out.find("\r\n"), std::string::npos) << "line ends are LF";
  EXPECT_EQ(r.err.find("\r\n"), std::string::npos);
  EXPECT_EQ(Names(dir_), "Sub.TXT docs help.hlp help.txt ");

  // The reference comes from the same compiler run in this process on files in memory, without a
  // thread runner. The tool's output has to match it byte for byte.
  pc::dosapi::testing::MemFileApi mem;
  mem.Put("HELP.TXT", src);
  mem.Put("SUB.TXT", sub);
  ASSERT_EQ(helpc::RunHlpcomp(mem, {"help"}), 0);
  const std::vector<uint8_t> want = mem.Get("HELP.HLP");
  EXPECT_EQ(Read(dir_ / "help.hlp"), std::string(want.begin(), want.end()));

  r = Run(HLPDUMP_EXE, "HELP.HLP");  // found as help.hlp
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  TopicSlots 2\n"), std::string::npos) << r.out;
  // More carries !INDEX 1 and is expected ahead of Intro, although its topic number is the higher
  // one.
  EXPECT_NE(r.out.find("Index order\n      2 \"More\"\n      1 \"Intro\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Topic 1 \"Intro\"\n|See [2:more]. |"), std::string::npos) << r.out;
  // The included topic stays open after its file ends: the rest of the main file joins it.
  EXPECT_NE(r.out.find("Topic 2 \"More\"\n|The second topic. [2:open|\n|close]|\n|[2:open|"), std::string::npos)
      << r.out;
}

// Output that is not a terminal gets nothing drawn in place: no line
// clearing, backspaces or notes written over, and each file's progress line
// once, with its count, when the file ends.
TEST_F(HostToolTest, IntoAFileTheProgressIsWrittenOnceAndNothingIsDrawn) {
  // h.txt has 1 + 40 + 1 = 42 lines and s.txt has 4, which gives the 46 in the summary. The
  // included file ends first, so its progress line is expected before that of h.txt. The
  // compression factor is 184 / 334 = 0.55.
  std::string src = "!TOPIC 1 One\n";
  for (int i = 1; i <= 40; ++i) src += "line " + std::to_string(i) + "\n";
  src += "!INCLUDE s.txt\n";
  Write(dir_ / "h.txt", src);
  Write(dir_ / "s.txt", "!TOPIC 2 Two\n!NOWRAP\n\x04" "2\x05open\nclose\x05\n");
  const Result r = Run(HLPCOMP_EXE, "h");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "HLPCOMP Help Compiler. Version 5.21\n"
            "\n"
            "Pass 1 ...........\n"
            "s.txt            4\n"
            "h.txt           42\n"
            "Pass 2 ...........\n"
            "s.txt            4\n"
            "h.txt           42\n"
            "Summary ..........\n"
            "    46 total lines in help file\n"
            "     2 topic slots used\n"
            "     2 indexed topics\n"
            "   381 bytes in largest topic (topic 1)\n"
            "     1 most cross-refs in a topic (topic 2)\n"
            "     4 bytes in sorted topic map\n"
            "    12 bytes in help index\n"
            "     8 bytes in topic name table\n"
            "   334 uncompressed help bytes\n"
            "   184 compressed help bytes\n"
            "  0.55 compression factor\n");
  // The cross-reference opens on the third line of s.txt and closes on the fourth; the warning
  // names the line where it opens, counted within the included file.
  EXPECT_EQ(r.err, "WARNING: Cross-reference straddles line break\nFile: s.txt\nLine number: 3\n\x04" "2\x05open\n");
}

TEST_F(HostToolTest, AnyHostPathWorksAndIncludesAreReadFromTheirFilesFolder) {
  fs::create_directories(root_ / "src" / "part");
  Write(root_ / "src" / "HELPDEMO.TXT", "!TOPIC 1 One\n!INCLUDE part/two.txt\n");
  Write(root_ / "src" / "part" / "two.txt", "!TOPIC 2 Two\ntext\n");
  // The tool is started in work, so b.txt is found only if the name is resolved against docs, the
  // folder of a.txt.
  Write(dir_ / "docs" / "a.txt", "!TOPIC 1 A\n!INCLUDE b.txt\n");
  Write(dir_ / "docs" / "b.txt", "!TOPIC 2 B\ntext\n");
  struct Case {
    std::string args;
    fs::path output;
  };
  const Case cases[] = {
      {"../src/HELPDEMO", root_ / "src" / "HELPDEMO.HLP"},
      {"'" + (root_ / "src" / "HELPDEMO.TXT").string() + "' '" + (root_ / "outside" / "x.hlp").string() + "'",
       root_ / "outside" / "x.hlp"},
      {"docs/a.txt", dir_ / "docs" / "a.hlp"},
      {"-q docs/a", dir_ / "docs" / "a.hlp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The last two cases write the same docs/a.hlp. Without the removal the second of them would
    // pass on the file of the first.
    fs::remove(c.output);
    const Result r = Run(HLPCOMP_EXE, c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(c.output));
    // Existence alone would accept a broken file; the dump has to be able to read it as well.
    EXPECT_EQ(Run(HLPDUMP_EXE, "'" + c.output.string() + "'").code, 0);
  }
}

TEST_F(HostToolTest, FailuresAreReportedOnStderrByTheUsersNamesAndLeaveNoOutput) {
  Write(dir_ / "docs" / "a.txt", "!TOPIC 1 A\n!INCLUDE nosuch.txt\n");
  Write(dir_ / "bad.txt", "!TOPIC 1 A\n!BOGUS\n");
  Write(dir_ / "kept.txt", "!TOPIC 1 A\n!BOGUS\n");
  // An output from an earlier run: the failing compile of kept.txt must leave it with its old
  // content.
  Write(dir_ / "kept.hlp", "an earlier help file");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"nosuch", "nosuch.txt not found\n"},
      {"../nosuch/x", "Cannot create ../nosuch/x.hlp\n"},
      {"docs/a", "docs/nosuch.txt not found\n"},
      {"bad", "ERROR: Unrecognized directive\nFile: bad.txt\nLine number: 2\n!BOGUS\n"},
      {"kept", "ERROR: Unrecognized directive\nFile: kept.txt\nLine number: 2\n!BOGUS\n"},
      {"docs/a nowhere/x.hlp", "Cannot create nowhere/x.hlp\n"},
      {"/x docs/a", "Invalid command line option\n"},
  };
  // Both folders are listed once before the loop and compared after each run, so even a leftover
  // temporary file would be noticed.
  const std::string before = Names(dir_), docs = Names(dir_ / "docs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(HLPCOMP_EXE, c.args);
    EXPECT_EQ(r.code, 1);
    // Guards the subtraction in the next check: with a shorter err it would wrap around and substr
    // would throw.
    ASSERT_GE(r.err.size(), std::string(c.message).size()) << r.err;
    // Only the end of err is compared, so other text may come before the message.
    EXPECT_EQ(r.err.substr(r.err.size() - std::string(c.message).size()), c.message) << r.err;
    EXPECT_EQ(r.out.find("not found"), std::string::npos);
    EXPECT_EQ(Names(dir_), before);
    EXPECT_EQ(Names(dir_ / "docs"), docs);
  }
  EXPECT_EQ(Read(dir_ / "kept.hlp"), "an earlier help file");
}

// An input extension in capitals gives .HLP (RELOCS.TXT), while .txt and .Txt both give .hlp,
// whatever the case of the name typed on the command line.
TEST_F(HostToolTest, OutputNamesFollowTheCaseOfTheInput) {
  Write(dir_ / "helpdemo.txt", kTopic);
  Write(dir_ / "RELOCS.TXT", kTopic);
  Write(dir_ / "Mixed.Txt", kTopic);
  EXPECT_EQ(Run(HLPCOMP_EXE, "helpdemo.txt").code, 0);
  EXPECT_EQ(Run(HLPCOMP_EXE, "RELOCS").code, 0);
  EXPECT_EQ(Run(HLPCOMP_EXE, "Mixed").code, 0);
  EXPECT_EQ(Names(dir_), "Mixed.Txt Mixed.hlp RELOCS.HLP RELOCS.TXT docs helpdemo.hlp helpdemo.txt ");
  // An existing output of another case is replaced, not joined by a second file.
  EXPECT_EQ(Run(HLPCOMP_EXE, "relocs.txt").code, 0);
  EXPECT_EQ(Names(dir_), "Mixed.Txt Mixed.hlp RELOCS.HLP RELOCS.TXT docs helpdemo.hlp helpdemo.txt ");
}

TEST_F(HostToolTest, TheOutputIsNeverTheInputNorWrittenThroughALink) {
  Write(dir_ / "help.txt", kTopic);
  // The target is relative to the link's own folder, so link.hlp leads to work/help.txt.
  fs::create_symlink("help.txt", dir_ / "link.hlp");
  // Four ways to name the input as output: through the current folder, through a parent, in
  // another case, and through a symbolic link.
  for (const char* out : {"./help.txt", "docs/../help.txt", "HELP.TXT", "link.hlp"}) {
    SCOPED_TRACE(out);
    const Result r = Run(HLPCOMP_EXE, std::string("help ") + out);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Input and output filenames must differ\n");
    // Opening the output for writing would already have emptied the source, so the content is
    // checked along with the message.
    EXPECT_EQ(Read(dir_ / "help.txt"), kTopic);
  }
  // This link points at a file that does not exist, so it is not the input and the run succeeds.
  // The link itself has to be replaced by a regular file, with nothing created at its target.
  fs::create_symlink("../outside/NEW.HLP", dir_ / "dang.hlp");
  EXPECT_EQ(Run(HLPCOMP_EXE, "help dang.hlp").code, 0);
  EXPECT_FALSE(fs::exists(root_ / "outside" / "NEW.HLP"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "dang.hlp"));
}

TEST_F(HostToolTest, HelpAndVersionGoToStdout) {
  for (const char* exe : {HLPCOMP_EXE, HLPDUMP_EXE}) {
    for (const char* arg : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(exe) + " " + arg);
      const Result r = Run(exe, arg);
      EXPECT_EQ(r.code, 0);
      // rfind with position 0 can match only at the start, which makes this a test for a prefix.
      EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
    const Result v = Run(exe, "--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("5.21"), std::string::npos);
  }
  // Neither option may create a file; only the folder made in SetUp is left.
  EXPECT_EQ(Names(dir_), "docs ");
}

TEST_F(HostToolTest, DumpRefusesWhatItCannotReadInOneLine) {
  Write(dir_ / "bad.hlp", "BWH1 and more than a header of bytes here");
  Write(dir_ / "locked.hlp", "BWH2");
  ::chmod((dir_ / "locked.hlp").c_str(), 0);
  struct Case {
    const char* args;
    const char* err;
  };
  std::vector<Case> cases = {
      {"bad.hlp", "hlpdump: bad.hlp: not a help file: no BWH2 mark\n"},
      {"missing.hlp", "hlpdump: missing.hlp: No such file or directory\n"},
      {"docs", "hlpdump: docs: is a directory\n"},
  };
  // Root can read a file of mode 0, so for root the case would not fail as expected.
  if (::geteuid() != 0) cases.push_back({"locked.hlp", "hlpdump: locked.hlp: Permission denied\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(HLPDUMP_EXE, c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// Under a tight address-space limit the threads cannot get the memory they
// would use: the tools go on with less (the same file and text) or, when
// even that is short, say so in one line and exit 1 leaving no output —
// never an abort.
TEST_F(HostToolTest, ATightMemoryLimitNeverAborts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
  std::string src;
  for (int t = 1; t <= 1200; ++t) {
    src += "!TOPIC " + std::to_string(t) + " Topic" + std::to_string(t) + "\n";
    // t % 9 * 10 + 5 gives topics of 5 to 85 lines. The references t % 300 + 1 stay within 1 to
    // 300, all of them topics that exist.
    for (int k = 0; k < t % 9 * 10 + 5; ++k)
      src += "line " + std::to_string(k) + " of \x01topic\x01 see \x04" + std::to_string(t % 300 + 1) +
             "\x05that\x05 \xB0\xB1 more words here to wrap\n";
  }
  Write(dir_ / "big.txt", src);
  ASSERT_EQ(Run(HLPCOMP_EXE, "-q big.txt").code, 0);
  // The runs without a limit supply the file and the dump that the limited runs are compared with.
  const std::string file = Read(dir_ / "big.hlp");
  const Result dump = Run(HLPDUMP_EXE, "big.hlp");
  ASSERT_EQ(dump.code, 0);
  ASSERT_GT(file.size(), 2u << 20);
  for (const int kb : {40000, 60000, 120000, 180000}) {
    SCOPED_TRACE(kb);
    // The shell takes the first word after the script as $0 and the rest as "$@". With exec the
    // tool replaces the shell, keeping the limit and returning its own exit code. ulimit -v counts
    // in units of 1024 bytes.
    const std::string limit = "-c 'ulimit -v " + std::to_string(kb) + " && exec \"$0\" \"$@\"' ";
    fs::remove(dir_ / "big.hlp");
    Result r = Run("/bin/sh", limit + HLPCOMP_EXE + " -q big.txt");
    // Whether a given limit is enough depends on the machine, so both outcomes pass, but each has
    // to be complete: the identical file, or the one message and no file.
    if (r.code == 0) {
      // EXPECT_TRUE instead of EXPECT_EQ, so that a mismatch does not print megabytes of binary
      // data.
      EXPECT_TRUE(Read(dir_ / "big.hlp") == file);
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, "hlpcomp: out of memory\n");
      EXPECT_FALSE(fs::exists(dir_ / "big.hlp"));
    }
    EXPECT_EQ(Names(dir_), r.code == 0 ? "big.hlp big.txt docs " : "big.txt docs ");
    // The compile may have left no file; the reference goes back so that the dump is tested under
    // every limit.
    Write(dir_ / "big.hlp", file);
    r = Run("/bin/sh", limit + HLPDUMP_EXE + " big.hlp");
    if (r.code == 0) {
      EXPECT_TRUE(r.out == dump.out);
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, "hlpdump: big.hlp: out of memory\n");
    }
  }
}

}  // namespace
