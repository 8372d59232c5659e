// Batch files: CALL, FOR, SHIFT, chaining, and nested IFs that must stay cheap.
#include "shell/tests/shell_pc.h"

namespace shell::testing {
namespace {

TEST(Batch, CallComesBackAndAPlainNameHandsOver) {
  ShellPc s;
  s.Write("MAIN.BAT", "@ECHO OFF\r\nCALL SUB one two\r\nECHO back in %0\r\nNEXT\r\nECHO never\r\n");
  s.Write("SUB.BAT", "ECHO sub got %1 and %2\r\n");
  s.Write("NEXT.BAT", "ECHO next\r\n");
  EXPECT_EQ(s.Run("MAIN<Enter>"),
            (Lines{"", "C:\\>MAIN", "sub got one and two", "back in MAIN", "next", "", "C:\\>"}));
}

TEST(Batch, ForRunsTheCommandForEachWordAndEachMatchingFile) {
  ShellPc s;
  s.Write("A.TXT", "");
  s.Write("B.TXT", "");
  s.Write("LOOP.BAT", "@ECHO OFF\r\nFOR %%x IN (red, green blue) DO ECHO colour %%x\r\nFOR %%f IN (*.TXT) DO ECHO file %%f\r\n");
  EXPECT_EQ(s.Run("LOOP<Enter>"), (Lines{"", "C:\\>LOOP", "colour red", "colour green", "colour blue", "file A.TXT",
                                         "file B.TXT", "", "C:\\>"}));
  // At the prompt the variable has one %, and each command is shown.
  EXPECT_EQ(s.Run("FOR %v IN (1 2) DO ECHO %v<Enter>"),
            (Lines{"", "C:\\>FOR %v IN (1 2) DO ECHO %v", "C:\\>ECHO 1", "1", "C:\\>ECHO 2", "2", "", "C:\\>"}));
  EXPECT_EQ(s.Run("FOR %v IN (1) DO FOR %w IN (2) DO ECHO x<Enter>")[3], "FOR cannot be nested");
  EXPECT_EQ(s.Run("FOR %v (1) DO ECHO<Enter>")[2], "Syntax error");
}

TEST(Batch, ShiftMovesTheParameters) {
  ShellPc s;
  s.Write("ARGS.BAT", "@ECHO OFF\r\n:again\r\nIF \"%1\"==\"\" GOTO end\r\nECHO [%1]\r\nSHIFT\r\nGOTO again\r\n:end\r\n");
  EXPECT_EQ(s.Run("ARGS a b c d e f g h i j k<Enter>"),
            (Lines{"", "C:\\>ARGS a b c d e f g h i j k", "[a]", "[b]", "[c]", "[d]", "[e]", "[f]", "[g]", "[h]", "[i]",
                   "[j]", "[k]", "", "C:\\>"}));
}

TEST(Batch, CallsNestOnlySoDeep) {
  ShellPc s;
  s.Write("SELF.BAT", "@ECHO OFF\r\nCALL SELF\r\n");
  const Lines rows = s.Run("SELF<Enter>");
  EXPECT_EQ(rows, (Lines{"", "C:\\>SELF", "Insufficient memory", "", "C:\\>"}));
  EXPECT_EQ(s.Run("ECHO<Enter>")[2], "ECHO is on");  // and echo came back
}

// A batch file's parameters come from as much of its tail as a program's
// tail holds (126 characters), whether it is CALLed or handed over to: a
// line that passes %1 on twice doubled it at every level without end.
TEST(Batch, ParametersComeFromTheFirst126CharactersOfTheTail) {
  for (const char* start : {"CALL", ""}) {
    SCOPED_TRACE(start);
    ShellPc s;
    s.Write("D.BAT", std::string("@ECHO OFF\r\nSET N=%N%x\r\nIF \"%N%\"==\"xxxxxxxxxxxxxxxxxxxx\" ECHO %1>OUT.TXT\r\n") +
                         "IF NOT \"%N%\"==\"xxxxxxxxxxxxxxxxxxxx\" " + start + " D %1%1\r\n");
    s.Run("D ab<Enter>");
    // Twenty levels: 2^20 copies of "ab" uncut; cut, the 125 characters
    // after the tail's blank.
    std::string word;
    while (word.size() < 125) word += "ab";
    word.resize(125);
    const std::string out = s.Read("OUT.TXT");
    EXPECT_EQ(out.size(), word.size() + 2);
    EXPECT_EQ(out.substr(0, 125), word);
  }
}

// `levels` links of "IF a==a " (or of `link`).
std::string Links(int levels, const std::string& link = "IF a==a ") {
  std::string line;
  line.reserve(size_t(levels) * link.size());
  for (int i = 0; i < levels; ++i) line += link;
  return line;
}

TEST(Batch, DeeplyNestedIfsAreCheap) {
  for (int levels : {10000, 200000}) {
    SCOPED_TRACE(levels);
    ShellPc s;
    s.Write("DEEP.BAT", "@ECHO OFF\r\n" + Links(levels) + "ECHO deep\r\n" +  // every link holds
                            Links(levels / 2) + "IF a==b " + Links(levels / 2) + "ECHO wrong\r\n" +
                            Links(levels, "IF NOT a==b ") + "ECHO not\r\n");
    // (How cheap it is, bench/shell_bench.cpp measures.)
    EXPECT_EQ(s.Run("DEEP<Enter>"), (Lines{"", "C:\\>DEEP", "deep", "not", "", "C:\\>"}));
  }
}

}  // namespace
}  // namespace shell::testing
