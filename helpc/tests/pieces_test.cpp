// Compiling in pieces against compiling line by line: for sources that
// touch everything a piece inherits from the lines before it (wrapping, an
// open cross-reference text, the width, INCLUDE, topics before and after
// the cut) and for every kind of failure, the exit code, standard output and
// error, and the help file (or its absence) are the same; sound sources are
// read once, so they did not fall back to the run line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "helpc/source_pieces.h"
#include "helpc/source_reader.h"
#include "helpc/tests/compile_util.h"
#include "helpc/tests/test_runners.h"

namespace helpc::testing {
namespace {

using pc::dosapi::DosError;
using pc::dosapi::Handle;
using pc::dosapi::OpenMode;

// Counts the opens of each file.
class CountingFiles : public MemFileApi {
 public:
  // Keyed by the completed upper-case name, so PART.TXT and part.txt share one count.
  std::map<std::string, int> opens;
  DosError Open(std::string_view name, OpenMode mode, Handle& h) override {
    // Counted before the open is tried, so an attempt on a file that does not exist counts as
    // well. Create does not pass through here and adds nothing.
    ++opens[Key(name)];
    return MemFileApi::Open(name, mode, h);
  }
};

// What a user could observe of a run. The defaulted comparison covers every field, so a field
// added here becomes part of what both ways of compiling must agree on.
struct Outcome {
  int code = -1;
  std::string out, err;
  bool has_file = false;
  MemFileApi::Bytes file;
  bool operator==(const Outcome&) const = default;
};

// The count of opens stays outside Outcome on purpose: a pass that falls back to line by line may
// open the source again and still has to compare equal.
struct Result {
  Outcome outcome;
  int main_opens = 0;
};

using Files = std::map<std::string, std::string>;

// Runs the compiler once on a fresh set of files in memory. A null runner gives the line-by-line
// reference run; the tests here pass 1 as min_piece so that even short sources are cut.
Result Compile(const Files& files, const std::vector<std::string>& args, TaskRunner* runner, size_t min_piece,
            MemFileApi::Fault fault = {}) {
  CountingFiles io;
  // With the host conventions reports go to stderr_text instead of stdout_text, so a message sent
  // to the wrong stream shows up as a difference.
  io.host = true;
  // The fault is passed by value into a new io, so the reference run and the run in pieces each
  // start with the same untouched fault.
  io.fault = fault;
  for (const auto& [name, text] : files) io.Put(name, text);
  Result r;
  r.outcome.code = RunHlpcomp(io, args, runner, min_piece);
  r.outcome.out = io.stdout_text;
  r.outcome.err = io.stderr_text;
  // Get returns an empty vector for a missing file too, so this flag is what tells an absent help
  // file from an empty one.
  r.outcome.has_file = io.Has("HELP.HLP");
  r.outcome.file = io.Get("HELP.HLP");
  // Read after the run. The index operator yields 0 if the source was never opened.
  r.main_opens = io.opens[io.Key("HELP.TXT")];
  return r;
}

// n topics of a few lines each, numbered from `first`, with `extra` after
// topic `at`'s first line.
std::string Topics(int first, int n, int at = -1, const std::string& extra = "") {
  std::string s;
  for (int t = first; t < first + n; ++t) {
    // The names repeat with a period of 7 (topics 1 and 8 are both "Name 1"), while the numbers
    // stay distinct within a call. Callers that join several blocks must pick ranges that do not
    // overlap unless a duplicate is wanted.
    s += "!TOPIC " + std::to_string(t) + " Name " + std::to_string(t % 7) + "\r\n";
    // The reference points to `first`, which exists in the same block. The literal is split after
    // \x05 because a hex escape takes in all hex digits that follow: "\x05a" would be the single
    // byte 5Ah.
    s += "Text of topic " + std::to_string(t) + " with a word or two \x01more\x01 and \x04" +
         std::to_string(first) + "\x05" "a reference\x05.\r\n";
    // With the default of -1 no topic matches, and `extra` is left out.
    if (t == at) s += extra;
    // Mixes line ends: LF, an empty line, then a lone CR. As the block ends in that CR, text
    // appended to it must not begin with LF, or the two would join into one line end. The indented
    // line carries 0 to 39 x's, so topics differ in length.
    s += "  indented " + std::string(size_t(t % 40), 'x') + "\n\nlast line\r";
  }
  return s;
}

struct Case {
  const char* what;
  Files files;
  std::vector<std::string> args;
  bool in_pieces;  // both passes run in pieces with /Q (without it a warning runs them line by line)
};

// Joined blocks use ranges that fit together, as in the INCLUDE case: topics 1 to 10, 11 to 29
// from PART.TXT, then 30 to 39. Cases marked false are still compared in full; they just make no
// claim about having run in pieces.
std::vector<Case> Cases() {
  // The 05h here ends the topic number, not the reference text, which stays open past the line
  // end. `closes` brings the missing 05h in a later line or topic, so the open state has to cross
  // the cuts between pieces.
  const std::string straddle = "an open \x04" "2\x05" "reference\r\n";
  const std::string closes = "closes\x05 here\r\n";
  return {
      {"plain topics", {{"HELP.TXT", Topics(1, 40)}}, {"HELP.TXT"}, true},
      {"text and widths before the first topic",
       {{"HELP.TXT", "before any topic\r\n!WIDTH 30\r\n; c\r\n!WIDTH 22\r\n" + Topics(1, 30)}}, {"HELP.TXT"}, true},
      {"NOWRAP, WRAP and INDEX across topics",
       {{"HELP.TXT", Topics(1, 10, 3, "!NOWRAP\r\n   kept   as is   \r\n") + Topics(11, 10, 15, "!INDEX 5\r\n") +
                         Topics(21, 10, 25, "!WRAP\r\n!NOINDEX\r\n!PAGE\r\n!LINE\r\n") + Topics(31, 10)}},
       {"HELP.TXT"}, true},
      {"a cross-reference text open at a topic's end",
       {{"HELP.TXT", Topics(1, 10) + "!TOPIC 50\r\nopen \x04" "3\x05" "ref\r\n" + Topics(11, 10, 14, closes)}}, {"HELP.TXT"},
       true},
      {"a cross-reference text open from one topic to the next, each a piece",
       {{"HELP.TXT", "!TOPIC 1\r\nfirst\r\n!TOPIC 2\r\nopen \x04" "3\x05" "ref\r\n!TOPIC 3\r\nx\r\n!LINE\r\nclose\x05 y\r\n"
                     "!TOPIC 4\r\nlast\r\n"}},
       {"HELP.TXT"}, true},
      {"a cross-reference open across topics",
       {{"HELP.TXT", Topics(1, 10, 4, straddle) + Topics(11, 20, 20, closes) + Topics(31, 5)}}, {"HELP.TXT"}, true},
      {"INCLUDE in the middle",
       {{"HELP.TXT", Topics(1, 10) + "!INCLUDE PART.TXT\r\n" + Topics(30, 10)}, {"PART.TXT", Topics(11, 19, 12, "!NOWRAP\r\n")}},
       {"HELP.TXT"}, true},
      {"INCLUDE twice, first and last line",
       {{"HELP.TXT", "!INCLUDE PART.TXT\r\n" + Topics(1, 10) + "!INCLUDE part.txt"}, {"PART.TXT", "some text\r\n" + Topics(11, 5)}},
       {"HELP.TXT"}, false},  // the same topics twice
      {"an included file without topics",
       {{"HELP.TXT", Topics(1, 10) + "!INCLUDE PART.TXT\r\n" + Topics(11, 3)}, {"PART.TXT", "more text\r\n\r\n"}},
       {"HELP.TXT"}, true},
      {"line ends of every kind, long lines, no last line end",
       {{"HELP.TXT", Topics(1, 10) + std::string(300, 'w') + "\n\r\n\r" + std::string(400, ' ') + "x\r\r\n" + Topics(11, 9) + "end"}},
       {"HELP.TXT"}, true},
      {"1Ah ends the source", {{"HELP.TXT", Topics(1, 10) + "\x1A" + Topics(11, 10)}}, {"HELP.TXT"}, true},
      {"characters outside the table", {{"HELP.TXT", Topics(1, 10, 5, std::string("\xB0\xB1\xB2\xDB\x7F\x0C\x0D\r\n"))}},
       {"HELP.TXT"}, true},
      {"empty source", {{"HELP.TXT", ""}}, {"HELP.TXT"}, false},
      {"no topics", {{"HELP.TXT", "just text\r\n"}}, {"HELP.TXT"}, false},
      {"a topic number used twice, far apart", {{"HELP.TXT", Topics(1, 20) + Topics(5, 1)}}, {"HELP.TXT"}, false},
      {"a bad topic number", {{"HELP.TXT", Topics(1, 20) + "!TOPIC 7x\r\n"}}, {"HELP.TXT"}, false},
      {"WIDTH after the first topic", {{"HELP.TXT", Topics(1, 20, 15, "!WIDTH 50\r\n")}}, {"HELP.TXT"}, false},
      {"a bad WIDTH before it", {{"HELP.TXT", "!WIDTH 3\r\n" + Topics(1, 20)}}, {"HELP.TXT"}, false},
      {"an unknown directive late", {{"HELP.TXT", Topics(1, 20, 18, "!BOGUS\r\n")}}, {"HELP.TXT"}, false},
      {"a bad cross-reference late", {{"HELP.TXT", Topics(1, 20, 18, "see \x04x1\x05 no\x05\r\n")}}, {"HELP.TXT"}, false},
      {"INDEX before any topic", {{"HELP.TXT", "!INDEX 3\r\n" + Topics(1, 20)}}, {"HELP.TXT"}, false},
      {"a topic longer than 64K",
       {{"HELP.TXT", Topics(1, 5) + "!TOPIC 6\r\n" + [] {
           std::string s;
           // A line is 55 bytes with its CR LF, so 1200 of them make 66,000 bytes of source,
           // against the 65,536 of 64K.
           for (int i = 0; i < 1200; ++i) s += "\xB0\xB1\xB2 a line of text in a topic that grows far too long\r\n";
           return s;
         }() + Topics(7, 5)}},
       {"HELP.TXT"}, false},
      {"the included file is missing", {{"HELP.TXT", Topics(1, 10) + "!INCLUDE NOSUCH.TXT\r\n"}}, {"HELP.TXT"}, false},
      {"an included file includes", {{"HELP.TXT", Topics(1, 10) + "!INCLUDE PART.TXT\r\n"}, {"PART.TXT", "!INCLUDE HELP.TXT\r\n"}},
       {"HELP.TXT"}, false},
      {"no source", {}, {"HELP.TXT"}, false},
  };
}

TEST(PiecesTest, SameFilesAndMessagesAsLineByLine) {
  for (const Case& c : Cases()) {
    for (const bool quiet : {false, true}) {
      std::vector<std::string> args = c.args;
      if (quiet) args.insert(args.begin(), "/Q");
      // The reference for both runners below, made with the same arguments.
      const Result line_by_line = Compile(c.files, args, nullptr, 1);
      // Created anew for each case and /Q setting, so `runs` further down counts this one
      // compilation.
      BackwardsRunner backwards(3);
      ThreadPerTaskRunner threads;
      for (TaskRunner* runner : std::initializer_list<TaskRunner*>{&backwards, &threads}) {
        const Result pieces = Compile(c.files, args, runner, 1);
        // Compared field by field so that a failure names the part that differs. The file goes
        // through EXPECT_TRUE, which keeps its bytes out of the message.
        EXPECT_EQ(pieces.outcome.code, line_by_line.outcome.code) << c.what << " " << quiet;
        EXPECT_EQ(pieces.outcome.out, line_by_line.outcome.out) << c.what << " " << quiet;
        EXPECT_EQ(pieces.outcome.err, line_by_line.outcome.err) << c.what << " " << quiet;
        EXPECT_EQ(pieces.outcome.has_file, line_by_line.outcome.has_file) << c.what << " " << quiet;
        EXPECT_TRUE(pieces.outcome.file == line_by_line.outcome.file) << c.what << " " << quiet;
        if (c.in_pieces && quiet) {
          // A fallback to line by line would open the source a second time; a single open shows
          // that both passes were served from one reading.
          EXPECT_EQ(pieces.main_opens, 1) << c.what << ": ran line by line";
        }
      }
      if (c.in_pieces) {
        // Guards against a vacuous pass: if the work were never handed to the runner, the outputs
        // would agree trivially. This holds without /Q as well.
        EXPECT_GT(backwards.runs, 2) << c.what;
      }
    }
  }
}

// A write or read that fails from some call on: the pass runs line by line
// and fails where that run fails.
TEST(PiecesTest, FailingReadsAndWritesFailAsLineByLine) {
  // Topics 1 to 1000 without a repeated number, 400 of them from the included file, so the source
  // itself is sound and a failure comes from the fault.
  const Files files = {{"HELP.TXT", Topics(1, 600) + "!INCLUDE PART.TXT\r\n"}, {"PART.TXT", Topics(601, 400)}};
  using Op = MemFileApi::Op;
  struct Fault {
    const char* what;
    MemFileApi::Fault fault;
  } faults[] = {
      {"the disk is full after the tables", {Op::Write, "HELP.HLP", 1, DosError::DiskFull, 0, true}},
      {"the disk is full later", {Op::Write, "HELP.HLP", 3, DosError::DiskFull, 0, true}},
      {"short writes", {Op::Write, "HELP.HLP", 2, DosError::None, 5, true}},
      {"reads of the included file fail", {Op::Read, "PART.TXT", 0, DosError::AccessDenied, 0, true}},
      {"reads of the source fail", {Op::Read, "HELP.TXT", 0, DosError::AccessDenied, 0, true}},
  };
  for (const Fault& f : faults) {
    const Result line_by_line = Compile(files, {"HELP.TXT"}, nullptr, 1, f.fault);
    BackwardsRunner backwards(4);
    const Result pieces = Compile(files, {"HELP.TXT"}, &backwards, 1, f.fault);
    // Whole outcomes are compared, including whether a help file is left behind. The number of
    // opens is not, since falling back may read the source again.
    EXPECT_TRUE(pieces.outcome == line_by_line.outcome) << f.what << "\n" << pieces.outcome.out << "\n---\n"
                                                       << line_by_line.outcome.out;
  }
}

// Lines of random bytes thick with CR and LF, at every distance from the
// start: NextLine splits them as a plain byte-by-byte reading does.
TEST(PiecesTest, LinesSplitAsByteByByte) {
  // A fixed seed gives the same sequence in each run, so the round number in a failure message is
  // enough to reproduce it.
  uint32_t seed = 11;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 400; ++round) {
    SourceBytes bytes(next() % 200);
    for (uint8_t& b : bytes) {
      const unsigned r = next() % 16;
      // CR and LF get one chance in 16 each, besides turning up among the random bytes, so pairs
      // such as CR LF, LF CR and CR CR are frequent.
      b = r == 0 ? '\r' : r == 1 ? '\n' : uint8_t(next());
    }
    // `pos` belongs to NextLine and is carried from call to call; `at` is the expected position,
    // worked out separately.
    size_t pos = 0, start = 0, length = 0;
    for (size_t at = 0; at < bytes.size();) {
      size_t brk = at;
      while (brk < bytes.size() && bytes[brk] != '\r' && bytes[brk] != '\n') ++brk;
      ASSERT_TRUE(NextLine(bytes, pos, bytes.size(), start, length)) << round;
      EXPECT_EQ(start, at) << round;
      // The length is capped at kMaxLine, yet the position must still move past the whole line:
      // the excess is dropped, not returned as another line.
      EXPECT_EQ(length, std::min<size_t>(brk - at, kMaxLine)) << round;
      // CR LF counts as one break, while LF CR is two. For "ab\r\ncd" the break is at 2 and the
      // next line starts at 4; that line runs to the end, 6, with no break to step over.
      at = brk == bytes.size() ? brk : brk + (bytes[brk] == '\r' && brk + 1 < bytes.size() && bytes[brk + 1] == '\n' ? 2 : 1);
      EXPECT_EQ(pos, at) << round;
    }
    // A break at the very end opens no further empty line: after "a\r\n" the position is 3, the
    // size, and there is nothing more to return. Empty input gives no line at all.
    EXPECT_FALSE(NextLine(bytes, pos, bytes.size(), start, length));
  }
}

// Memory that runs out in any task of either pass: the pass runs line by
// line instead, with the same file and messages.
TEST(PiecesTest, RunningOutOfMemoryInAPieceRunsThePassLineByLine) {
  const Files files = {{"HELP.TXT", "!WIDTH 60\r\n" + Topics(1, 300) + "!INCLUDE PART.TXT\r\n" + Topics(301, 100)},
                       {"PART.TXT", Topics(401, 200)}};
  for (const bool quiet : {false, true}) {
    std::vector<std::string> args = {"HELP.TXT"};
    if (quiet) args.insert(args.begin(), "/Q");
    const Result line_by_line = Compile(files, args, nullptr, 1);
    // The source must compile, or the comparisons below would only match one failure with another.
    ASSERT_EQ(line_by_line.outcome.code, 0);
    // No task reaches this index, so nothing fails and the run just counts the tasks, which bounds
    // the loop below.
    OutOfMemoryRunner count(3, ~size_t{0});
    Compile(files, args, &count, 1);
    ASSERT_GT(count.tasks, 20u);
    // The step grows with the index (0, 1, 2, 3, 4, 6, 8, 11, 14, 18, 23 and so on): early tasks
    // are tried one by one and later ones are sampled, which keeps the number of compilations
    // small.
    for (size_t fail_at = 0; fail_at < count.tasks; fail_at += 1 + fail_at / 4) {
      OutOfMemoryRunner runner(3, fail_at);
      const Result pieces = Compile(files, args, &runner, 1);
      EXPECT_TRUE(pieces.outcome == line_by_line.outcome) << "task " << fail_at << " quiet " << quiet << "\n"
                                                         << pieces.outcome.err;
    }
  }
}

}  // namespace
}  // namespace helpc::testing
