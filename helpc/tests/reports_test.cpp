// What a run shows: progress lines and the summary, errors with file and
// line, fatal messages, and warnings with their pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpc/tests/compile_util.h"

namespace helpc::testing {
namespace {

using namespace std::string_literals;
using Op = MemFileApi::Op;

// Every write fails as on a write-protected disk.
const MemFileApi::Fault kWritesFail = MemFileApi::Fault::Every(Op::Write, DosError::WriteProtected);

// Returns to column 0, writes 64 blanks over what stood there and returns again, so the next text
// starts on a wiped line.
const std::string kClear = "\r" + std::string(64, ' ') + "\r";
const std::string kPause = "Press any key to continue, <Esc> to quit";

// Overlapping matches count too, since each search resumes one character after the last match
// began.
size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST(ReportsTest, ProgressAndSummaryOfARun) {
  MemFileApi io;
  Compiled r = Compile(io, "!TOPIC 1 One\nhello\n");
  ASSERT_EQ(r.exit_code, 0);
  // The name is padded to 13 columns and the count right-aligned in 5, so five backspaces let the
  // final 2 overwrite the 0.
  const std::string progress = kClear + "HELP.TXT         0\b\b\b\b\b    2\r\n";
  // The whole output is compared, so a new or reworded line must be entered here as well. Some
  // figures can be worked out: one topic takes 2 map bytes and 6 index bytes, "One" and one more
  // byte make the 4 of the name table, and 5 / 7 prints as 0.71.
  EXPECT_EQ(io.stdout_text,
            "HLPCOMP Help Compiler. Version 5.21\r\n\r\n"
            "Pass 1 ...........\r\n" + progress +
            "Pass 2 ...........\r\n" + progress +
            "Summary ..........\r\n"
            "     2 total lines in help file\r\n"
            "Sorting...\r"
            "     1 topic slots used\r\n"
            "     1 indexed topics\r\n"
            "    71 bytes in largest topic (topic 1)\r\n"
            "     0 most cross-refs in a topic (topic 0)\r\n"
            "     2 bytes in sorted topic map\r\n"
            "     6 bytes in help index\r\n"
            "     4 bytes in topic name table\r\n"
            "     7 uncompressed help bytes\r\n"
            "     5 compressed help bytes\r\n"
            "  0.71 compression factor\r\n");
}

TEST(ReportsTest, ProgressThroughAnIncludedFile) {
  MemFileApi io;
  std::string sub = "!TOPIC 2 Two\n";
  // The literal is split after \x04 because a hex escape takes in every hex digit that follows,
  // and the 1 must stay a character of its own. Each line holds one cross-reference: \x04, topic
  // number, \x05, text, \x05.
  for (int i = 0; i < 20; ++i) sub += "x\x04" "1\x05y\x05\n";
  io.Put("SUB.TXT", sub);
  Compiled r = Compile(io, "!TOPIC 1 One\n!INCLUDE SUB.TXT\nend\n");
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  // SUB.TXT has 21 lines; its count is refreshed at 16 and again at the end. HELP.TXT then comes
  // back at 2, the lines read up to the include, and ends at 3.
  const std::string pass = kClear + "HELP.TXT         0" + kClear + "SUB.TXT          0\b\b\b\b\b   16" +
                           "\b\b\b\b\b   21\r\n" + kClear + "HELP.TXT         2\b\b\b\b\b    3\r\n";
  // Joining the pieces into one string also proves that nothing else is printed between the passes
  // or before the summary.
  EXPECT_NE(io.stdout_text.find("Pass 1 ...........\r\n" + pass + "Pass 2 ...........\r\n" + pass + "Summary"),
            std::string::npos)
      << io.stdout_text;
  // 3 lines of HELP.TXT, the include line among them, and 21 of SUB.TXT.
  EXPECT_NE(io.stdout_text.find("    24 total lines in help file\r\n"), std::string::npos);
  EXPECT_NE(io.stdout_text.find("    20 most cross-refs in a topic (topic 2)\r\n"), std::string::npos);
}

struct ErrorCase {
  std::string source;
  std::string message;
  int line;
  std::string text;
};

TEST(ReportsTest, ErrorsNameFileLineAndDeleteTheOutput) {
  const std::string big_line(250, 'w');
  std::string too_big = "!TOPIC 1\n!NOWRAP\n";
  for (int i = 0; i < 270; ++i) too_big += big_line + "\n";
  // The refused numbers lie at the edges: 0 and 65536 for a topic, 4 and 256 for a width. The
  // cross-reference cases cover a number with a stray letter, one without its closing \x05 and an
  // empty one.
  const std::vector<ErrorCase> cases = {
      {"!TOPIC 1\n!TOPIC 2\n!TOPIC 1 Again\n", "Duplicate help topic number", 3, "!TOPIC 1 Again"},
      {"!TOPIC 1\n!WIDTH 60\n", "WIDTH statement must precede first help topic", 2, "!WIDTH 60"},
      {"!INDEX 3\n!TOPIC 1\n", "INDEX statement must follow TOPIC statement", 1, "!INDEX 3"},
      {"!NOINDEX\n!TOPIC 1\n", "NOINDEX statement must follow TOPIC statement", 1, "!NOINDEX"},
      {"!TOPIC ;x\n", "Topic number expected", 1, "!TOPIC ;x"},
      {"!TOPIC 1x\n", "Invalid Topic number specified", 1, "!TOPIC 1x"},
      {"!TOPIC 0 Zero\n", "Invalid Topic number specified", 1, "!TOPIC 0 Zero"},
      {"!TOPIC 65536\n", "Invalid Topic number specified", 1, "!TOPIC 65536"},
      {"!WIDTH\n!TOPIC 1\n", "Width expected", 1, "!WIDTH"},
      {"!WIDTH 4\n!TOPIC 1\n", "Invalid Width specified", 1, "!WIDTH 4"},
      {"!WIDTH 256\n!TOPIC 1\n", "Invalid Width specified", 1, "!WIDTH 256"},
      {"!TOPIC 1\n!INDEX -1\n", "Invalid Index number specified", 2, "!INDEX -1"},
      {"!TOPIC 1\n!LINEX\n", "Unrecognized directive", 2, "!LINEX"},
      {"!TOPIC 1\n!\n", "Unrecognized directive", 2, "!"},
      {"!TOPIC 1\nsee \x04" "1a\x05x\x05\n", "Invalid cross-reference topic number", 2, "see \x04" "1a\x05x\x05"},
      {"!TOPIC 1\nsee \x04" "12 more\n", "Invalid cross-reference topic number", 2, "see \x04" "12 more"},
      {"!TOPIC 1\n\x04\x05x\x05\n", "Invalid cross-reference topic number", 2, "\x04\x05x\x05"},
      {too_big, "Help topic text exceeds 64K", 263, big_line},
  };
  for (const ErrorCase& c : cases) {
    MemFileApi io;
    Compiled r = Compile(io, c.source);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_FALSE(io.Has("HELP.HLP")) << c.message;
    const std::string want = "\rERROR: " + c.message + "\r\nFile: C:\\HELP.TXT\r\nLine number: " +
                             std::to_string(c.line) + "\r\n" + c.text + "\r\n";
    EXPECT_NE(io.stdout_text.find(want), std::string::npos) << c.message << "\n" << io.stdout_text;
    // The report must also be the last thing printed, so no summary may follow it. The search
    // above comes first because it shows the full output on a mismatch.
    EXPECT_EQ(io.stdout_text.substr(io.stdout_text.size() - want.size()), want) << c.message;
  }
}

TEST(ReportsTest, ErrorInsideAnIncludedFileNamesThatFile) {
  MemFileApi io;
  io.Put("SUB.TXT", "!TOPIC 2\ntext\n!BOGUS\n");
  Compiled r = Compile(io, "!TOPIC 1\nmain\n!INCLUDE SUB.TXT\nmore\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(io.Has("HELP.HLP"));
  EXPECT_NE(io.stdout_text.find("\rERROR: Unrecognized directive\r\nFile: SUB.TXT\r\nLine number: 3\r\n!BOGUS\r\n"),
            std::string::npos)
      << io.stdout_text;
}

struct FatalCase {
  std::string source;
  std::string message;
  // These stops leave HELP.HLP behind, unlike the errors above, which delete it.
  bool output_left;
};

TEST(ReportsTest, FatalMessages) {
  // The last two cases each overflow one table. Topic 7000 with a 10-character name needs 7000 *
  // 11 = 77,000 bytes of names but only 7000 * 6 = 42,000 of index; topic 11000 has no name, yet
  // needs 11000 * 6 = 66,000 of index.
  const std::vector<FatalCase> cases = {
      {"just text\n", "No help topics specified", true},
      {"!TOPIC 1\n!INCLUDE MISSING.TXT\n", "MISSING.TXT not found", true},
      {"!TOPIC 1\n!INCLUDE NEST.TXT\n", "Too many nested files", true},
      {"!TOPIC 7000 Ten chars.\n", "Topic name array exceeds 64K", true},
      {"!TOPIC 11000\n", "File index array exceeds 64K", true},
  };
  for (const FatalCase& c : cases) {
    MemFileApi io;
    // HELP.TXT and NEST.TXT include each other in the third case, so the nesting grows until the
    // limit stops it. The other cases never open this file.
    io.Put("NEST.TXT", "text\n!INCLUDE HELP.TXT\n");
    Compiled r = Compile(io, c.source);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_EQ(io.Has("HELP.HLP"), c.output_left) << c.message;
    const std::string want = "\r\n" + c.message + "\r\n";
    EXPECT_EQ(io.stdout_text.substr(io.stdout_text.size() - want.size()), want) << io.stdout_text;
  }
  MemFileApi io;
  // The bare lower-case name must come back in upper case, with .TXT added and the full path in
  // front.
  EXPECT_EQ(RunHlpcomp(io, {"nope"}), 1);
  EXPECT_NE(io.stdout_text.find("\r\nC:\\NOPE.TXT not found\r\n"), std::string::npos) << io.stdout_text;
  EXPECT_TRUE(io.Has("NOPE.HLP"));  // created before the source is read

  MemFileApi unreadable;
  // A failed read is reported like a source error, with file and line, and deletes the output. The
  // line number is 1 although no line could be read.
  unreadable.fault = MemFileApi::Fault::Every(Op::Read, DosError::GeneralFailure);
  EXPECT_EQ(Compile(unreadable, "!TOPIC 1\nx\n").exit_code, 1);
  EXPECT_NE(unreadable.stdout_text.find("\rERROR: Error reading from C:\\HELP.TXT\r\nFile: C:\\HELP.TXT\r\nLine number: 1\r\n"),
            std::string::npos)
      << unreadable.stdout_text;
  EXPECT_FALSE(unreadable.Has("HELP.HLP"));

  MemFileApi full;
  full.fault = kWritesFail;
  EXPECT_EQ(Compile(full, "!TOPIC 1\nx\n").exit_code, 1);
  EXPECT_NE(full.stdout_text.find("Error writing to C:\\HELP.HLP\r\n"), std::string::npos) << full.stdout_text;

  // A close that fails loses data as surely as a write.
  for (const bool host : {false, true}) {
    MemFileApi closing;
    closing.fault = MemFileApi::Fault::Every(Op::Close, DosError::DiskFull);
    closing.host = host;
    EXPECT_EQ(Compile(closing, "!TOPIC 1\nx\n").exit_code, 1) << host;
    // The search stops before the file name because the two modes spell it differently: DOS shows
    // the full path, a host tool the name as given.
    EXPECT_NE((host ? closing.stderr_text : closing.stdout_text).find("Error writing to "), std::string::npos) << host;
  }
}

// Every pair of lines gives one straddling cross-reference warning.
std::string Straddles(int n) {
  std::string s = "!TOPIC 1 One\n!NOWRAP\n";
  for (int i = 0; i < n; ++i) s += "\x04" "1\x05open\nclose\x05\n";
  return s;
}

TEST(ReportsTest, WarningsPauseEveryEighthTime) {
  struct Case { int warnings; size_t pauses; };
  // One pause for every full eight warnings: 7 / 8 gives 0, 9 / 8 gives 1, 16 / 8 gives 2.
  for (const Case& c : {Case{7, 0}, Case{8, 1}, Case{9, 1}, Case{16, 2}}) {
    MemFileApi io;  // no keys: a pause whose key cannot be read goes on
    Compiled r = Compile(io, Straddles(c.warnings));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Count(io.stdout_text, "\rWARNING: Cross-reference straddles line break\r\nFile: C:\\HELP.TXT\r\n"),
              size_t(c.warnings));
    // The prompt counts only together with the wipe after it, which shows that the run went on.
    EXPECT_EQ(Count(io.stdout_text, kPause + kClear), c.pauses) << c.warnings;
    EXPECT_NE(io.stdout_text.find(kClear + "\r\nSummary"), std::string::npos);
  }
  MemFileApi io;
  Compiled r = Compile(io, Straddles(1));
  EXPECT_NE(io.stdout_text.find("\r\nLine number: 3\r\n\x04" "1\x05open\r\n"), std::string::npos);
  // The topic number is stored as two bytes, low byte first. The s suffix is needed because a
  // plain literal would end at the \x00.
  EXPECT_EQ(Topic(r.file, 1), "\x04\x01\x00\x05open\rclose\x05\r"s);
}

TEST(ReportsTest, WarningInWrappedText) {
  MemFileApi io;
  // The reference stands on a single source line here; it is the wrapping that splits it, between
  // "bb" and "cc".
  Compiled r = Compile(io, "!WIDTH 14\n!TOPIC 1\naaaaaaa \x04" "2\x05" "bb cc\x05\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Count(io.stdout_text, "WARNING: Cross-reference straddles line break"), 1u);
  // The break made by wrapping is stored as \r, while the end of the source line becomes a space.
  EXPECT_EQ(Topic(r.file, 1), "aaaaaaa \x04\x02\x00\x05" "bb\rcc\x05 "s);
  // A reference closed in the word after the break is closed at the next one.
  MemFileApi closed;
  r = Compile(closed, "!WIDTH 14\n!TOPIC 1\naaaaaaa \x04" "2\x05" "bb cc\x05 dddddddd eeee\n");
  EXPECT_EQ(r.exit_code, 0);
  // The text after the first break is too long for one line, so there is a second break, and that
  // one must not warn again.
  EXPECT_EQ(Count(closed.stdout_text, "WARNING: Cross-reference straddles line break"), 1u);
}

TEST(ReportsTest, KeysAtThePause) {
  MemFileApi esc;
  // Esc at the first pause ends the run: 8 of the 12 warnings are shown, the output is deleted and
  // the prompt stays on screen, followed by a line end instead of the wipe.
  esc.keys = {0x1B};
  EXPECT_EQ(Compile(esc, Straddles(12)).exit_code, 1);
  EXPECT_FALSE(esc.Has("HELP.HLP"));
  EXPECT_EQ(Count(esc.stdout_text, "WARNING:"), 8u);
  EXPECT_EQ(esc.stdout_text.substr(esc.stdout_text.size() - kPause.size() - 2), kPause + "\r\n");

  MemFileApi other;
  // The Esc would end the run at a second pause, so finding it still queued proves that there was
  // only one.
  other.keys = {'x', 0x1B};
  EXPECT_EQ(Compile(other, Straddles(12)).exit_code, 0);  // one pause, 'x' goes on
  EXPECT_EQ(other.keys.size(), 1u);
}

TEST(ReportsTest, TablesThatFindNoMemoryAreFatal) {
  // Topics 1 and 3, the longest name "Three": S = 3, N = 6; the tables claim
  // 18 bytes of names, 18 of index, 6 of map and 6 of index numbers in turn.
  const std::string source = "!TOPIC 1 One\nx\n!TOPIC 3 Three\ny\n";
  struct Case {
    int64_t memory;
    const char* message;
  };
  // S is the highest topic number, not the count of topics, and N is the longest name and one byte
  // more: 3 * 6 = 18. After the first case, each limit covers the earlier tables and leaves the
  // named one a byte short.
  const Case cases[] = {
      {0, "Insufficient memory for name array"},
      {18 + 17, "Insufficient memory for index array"},
      {36 + 5, "Insufficient memory for topic map"},
      {42 + 5, "Insufficient memory for index key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemFileApi io;
    io.memory_left = c.memory;
    EXPECT_EQ(Compile(io, source).exit_code, 1);
    const std::string want = std::string(c.message) + "\r\n";
    ASSERT_GE(io.stdout_text.size(), want.size());
    EXPECT_EQ(io.stdout_text.substr(io.stdout_text.size() - want.size()), want) << io.stdout_text;
  }
  MemFileApi enough;
  // Exactly 18 + 18 + 6 + 6, so a table that grows by one byte fails here.
  enough.memory_left = 48;
  EXPECT_EQ(Compile(enough, source).exit_code, 0) << enough.stdout_text;
}

// DOS leaves the output of a fatal run as far as written; a host tool
// leaves nothing, reports on standard error and names files as given.
TEST(ReportsTest, AHostToolsFailedRunLeavesNoOutput) {
  struct Case {
    bool fail_writes;
    std::vector<std::string> args;
    const char* dos_report;
    const char* host_report;
  };
  const Case cases[] = {
      {true, {"HELP"}, "Error writing to C:\\HELP.HLP\r\n", "Error writing to HELP.HLP\r\n"},
      {false, {"help", "out"}, "NOPE.TXT not found\r\n", "NOPE.TXT not found\r\n"},
  };
  for (const Case& c : cases) {
    for (const bool host : {false, true}) {
      SCOPED_TRACE(std::string(c.host_report) + (host ? " host" : " DOS"));
      MemFileApi io;
      io.host = host;
      if (c.fail_writes) io.fault = kWritesFail;
      io.Put("HELP.TXT", c.fail_writes ? "!TOPIC 1 One\ntext\n" : "!TOPIC 1 One\ntext\n!INCLUDE NOPE.TXT\n");
      EXPECT_EQ(RunHlpcomp(io, c.args), 1);
      // A second argument names the output as it stands, in upper case and with no .HLP added;
      // otherwise the name comes from the source.
      const std::string out = c.args.size() == 2 ? "OUT" : "HELP.HLP";
      // Under DOS the output is there even when every write failed, since it had already been
      // created.
      EXPECT_EQ(io.Has(out), !host);
      const std::string& reports = host ? io.stderr_text : io.stdout_text;
      const std::string want = host ? c.host_report : c.dos_report;
      // Must stop the test here: with shorter output the subtraction below would wrap and substr
      // would throw.
      ASSERT_GE(reports.size(), want.size()) << reports;
      EXPECT_EQ(reports.substr(reports.size() - want.size()), want) << reports;
    }
  }
}

TEST(ReportsTest, QuietShowsNoWarningsAndWritesTheSameFile) {
  MemFileApi loud, quiet;
  // Never to be read: any pause would take this Esc and end the run, and 16 warnings would
  // otherwise pause twice.
  quiet.keys = {0x1B};
  ASSERT_EQ(Compile(loud, Straddles(16)).exit_code, 0);
  ASSERT_EQ(Compile(quiet, Straddles(16), {"/q", "help"}).exit_code, 0);
  EXPECT_EQ(quiet.stdout_text.find("WARNING"), std::string::npos);
  EXPECT_EQ(quiet.stdout_text.find(kPause), std::string::npos);
  EXPECT_EQ(quiet.keys.size(), 1u);
  EXPECT_EQ(quiet.Get("HELP.HLP"), loud.Get("HELP.HLP"));
}

}  // namespace
}  // namespace helpc::testing
