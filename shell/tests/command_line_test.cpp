/*
 * Checks the shell's text handling by calling it directly with strings, without starting a
 * machine. Whatever the parsers would need from outside, such as the built-in names, the variables
 * and the existing files, is passed in as a small function, so the expected results depend on
 * nothing but the tables here. The cases follow a command line from splitting and parameter
 * expansion through IF, pipes, FOR and labels to full paths and the search for a program file. The
 * tests share no state and can run in any order.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "shell/paths.h"

namespace shell {
namespace {

bool IsBuiltin(std::string_view name) { return name == "CD" || name == "DIR" || name == "ECHO"; }

// The name comes back in upper case, but the tail keeps its case and its leading blank: "  dir /w"
// gives "DIR" and " /w". A leading @ is taken off and reported through echo_off.
TEST(CommandLineTest, SplitsTheCommandWordLikeDos) {
  struct Case {
    const char* line;
    const char* name;
    const char* tail;
    bool echo_off;
  };
  const Case cases[] = {
      {"dir", "DIR", "", false},
      {"  dir /w", "DIR", " /w", false},
      {"dir/w", "DIR", "/w", false},
      {"cd..", "CD", "..", false},
      {"cd\\dos", "CD", "\\dos", false},
      {"keylo.exe -u", "KEYLO.EXE", " -u", false},
      {"@echo off", "ECHO", " off", true},
      {"sub\\prog arg", "SUB\\PROG", " arg", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLine cl = SplitCommand(c.line, IsBuiltin);
    EXPECT_EQ(cl.name, c.name);
    EXPECT_EQ(cl.tail, c.tail);
    EXPECT_EQ(cl.echo_off, c.echo_off);
  }
}

TEST(CommandLineTest, ExpandsBatchParametersAndVariables) {
  // Index 0 is the batch file itself, so %1 is "one". %3 is past the end and becomes nothing,
  // which leaves the blank after "two" in the first case.
  const std::vector<std::string> params = {"RUN.BAT", "one", "two"};
  auto env = [](std::string_view name) -> std::optional<std::string> {
    // The comparison is exact, so %path% finds its value only if the expansion asks for the name
    // in upper case.
    if (name == "PATH") return std::string("C:\\");
    return std::nullopt;
  };
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"echo %1 %2 %3", "echo one two "},
      {"%0", "RUN.BAT"},
      {"100%%", "100%"},
      {"path %path%;D:\\", "path C:\\;D:\\"},
      {"%nothing%x", "x"},
      {"50% off", "50% off"},
      {"trailing %", "trailing %"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandBatchLine(c.in, params, env), c.out) << c.in;
}

TEST(CommandLineTest, ParsesIfConditions) {
  auto c = ParseIf(" exist c:\\a.txt goto found");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, IfCondition::Kind::Exist);
  EXPECT_EQ(c->left, "c:\\a.txt");
  EXPECT_EQ(c->command, "goto found");

  c = ParseIf("not errorlevel 3 echo low");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->negate);
  EXPECT_EQ(c->kind, IfCondition::Kind::ErrorLevel);
  EXPECT_EQ(c->level, 3);
  EXPECT_EQ(c->command, "echo low");

  c = ParseIf("%1==yes echo y");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, IfCondition::Kind::Compare);
  // The parameter is still unexpanded here: ParseIf splits the text as it stands and leaves %
  // alone.
  EXPECT_EQ(c->left, "%1");
  EXPECT_EQ(c->right, "yes");

  c = ParseIf("a == b echo same");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->left, "a");
  EXPECT_EQ(c->right, "b");
  EXPECT_EQ(c->command, "echo same");

  // A condition needs a numeric level and a command after it; "a==b" compares well but has nothing
  // to run.
  EXPECT_FALSE(ParseIf("errorlevel x echo"));
  EXPECT_FALSE(ParseIf("exist"));
  EXPECT_FALSE(ParseIf("a==b"));
}

// The result starts right behind the word IF, blank or tab included, and ParseIf accepts such a
// leading blank. "iffy" shows that IF must be a whole word.
TEST(CommandLineTest, FollowsNestedIfsOneLinkAtATime) {
  EXPECT_EQ(IfTail("if a==a echo x"), std::optional<std::string_view>(" a==a echo x"));
  EXPECT_EQ(IfTail("  @IF\tx==y y"), std::optional<std::string_view>("\tx==y y"));
  EXPECT_FALSE(IfTail("iffy a"));
  EXPECT_FALSE(IfTail("echo if"));
}

TEST(CommandLineTest, SplitsPipelinesAndTakesOutRedirections) {
  struct Case {
    const char* line;
    std::vector<Stage> stages;  // empty: a syntax error
  };
  // Taking out a redirection leaves the blanks around it: "sort < in > out" keeps one before < and
  // one before >, hence "sort  ".
  const Case cases[] = {
      {"dir", {{"dir", "", "", false}}},
      {"dir > list.txt", {{"dir ", "", "list.txt", false}}},
      {"echo hi>>log", {{"echo hi", "", "log", true}}},
      {"sort < in > out", {{"sort  ", "in", "out", false}}},
      {"type a | more", {{"type a ", "", "", false}, {" more", "", "", false}}},
      {"echo \"a|b>c\"", {{"echo \"a|b>c\"", "", "", false}}},
      {"dir >", {}},
      {"dir |", {}},
      {"| more", {}},
      {"a || b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = ParsePipeline(c.line);
    if (c.stages.empty()) {
      EXPECT_FALSE(got);
      continue;
    }
    // ASSERT ends the test here, so the lines below neither read an empty optional nor index past
    // the shorter list.
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), c.stages.size());
    for (size_t i = 0; i < got->size(); ++i) {
      EXPECT_EQ((*got)[i].command, c.stages[i].command);
      EXPECT_EQ((*got)[i].input, c.stages[i].input);
      EXPECT_EQ((*got)[i].output, c.stages[i].output);
      EXPECT_EQ((*got)[i].append, c.stages[i].append);
    }
  }
}

TEST(CommandLineTest, ParsesForLoops) {
  auto f = ParseFor(" %x in (a, b;c  *.txt) do echo %x and %y");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->var, 'x');
  EXPECT_EQ(f->items, (std::vector<std::string>{"a", "b", "c", "*.txt"}));
  // Just the loop's own variable is replaced, so %y stays.
  EXPECT_EQ(SubstituteForVar(f->command, f->var, "Q"), "echo Q and %y");
  for (const char* bad : {"x in (a) do echo", "%x (a) do echo", "%x in (a do echo", "%x in (a) echo", "%x in (a) do",
                          "%%x in (a) do echo"})
    EXPECT_FALSE(ParseFor(bad)) << bad;
}

TEST(CommandLineTest, BatchLinesAndLabels) {
  // The \x1A character ends the text, and both \r\n and a bare \n end a line.
  const std::vector<std::string> lines = SplitBatchLines("one\r\n:Start here\ntwo\r\n  :END\r\n\x1Anot read");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", ":Start here", "two", "  :END"}));
  // The answer is a zero-based line index. Case, a leading colon and the words after the label
  // don't matter.
  EXPECT_EQ(FindLabel(lines, "start"), std::optional<size_t>(1));
  EXPECT_EQ(FindLabel(lines, ":end"), std::optional<size_t>(3));
  EXPECT_EQ(FindLabel({":LONGLABEL1"}, "LONGLABEL2"), std::optional<size_t>(0));  // eight characters count
  EXPECT_FALSE(FindLabel(lines, "two"));
}

TEST(ShellPathsTest, FullPathsAndWildcardNames) {
  EXPECT_EQ(FullPath("a.txt", 2, "SUB"), "C:\\SUB\\A.TXT");
  // Drive 2 is C:, and surplus ".." steps stop at the root.
  EXPECT_EQ(FullPath("..\\..\\..\\x", 2, "SUB"), "C:\\X");
  EXPECT_EQ(FullPath("d:\\", 2, "SUB"), "D:\\");
  EXPECT_EQ(FullPath(".", 2, ""), "C:\\");
  EXPECT_EQ(FullPath("\\dos\\.\\x", 3, "IGNORED"), "D:\\DOS\\X");
  struct Case {
    const char *source, *pattern, *out;
  };
  for (const Case& c : {Case{"README.TXT", "*.BAK", "README.BAK"}, Case{"A.TXT", "??B*.*", "AB.TXT"},
                        Case{"LETTER.DOC", "X*", "XETTER"}, Case{"NOEXT", "*.OLD", "NOEXT.OLD"},
                        Case{"FILE.C", "NEW.*", "NEW.C"}})
    EXPECT_EQ(MapWildcards(c.source, c.pattern), c.out) << c.source << " " << c.pattern;
}

TEST(ShellPathsTest, ACommandNameIsFoundHereThenAlongThePath) {
  const std::set<std::string> files = {"X.EXE", "X.BAT", "SUB\\Y.COM", "D:\\BIN\\Y.EXE", "D:\\BIN\\Z.BAT",
                                       "E:\\Z.COM", "E:\\R.TXT", "R.TXT"};
  // Names are compared as exact strings, so a candidate path with a doubled or missing backslash
  // would not be found.
  const auto exists = [&](const std::string& f) { return files.contains(f); };
  struct Case {
    const char* name;
    std::optional<std::string> found;
  } cases[] = {
      {"X", "X.EXE"},                  // .COM, then .EXE, then .BAT
      {"X.BAT", "X.BAT"},              // an extension typed is the one taken
      {"Y", "D:\\BIN\\Y.EXE"},         // not here: the first directory of PATH that has it
      {"Z", "D:\\BIN\\Z.BAT"},         // the directory decides before the extension
      {"SUB\\Y", "SUB\\Y.COM"},        // a name with a directory, as given
      {"BIN\\Z", std::nullopt},        // ... and not along PATH (D:\ would have it)
      {"R.TXT", std::nullopt},         // no program extension runs nothing
      {"R", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindCommandFile(c.name, "C:\\NONE;;D:\\BIN;E:;D:\\", exists), c.found) << c.name;
}

}  // namespace
}  // namespace shell
