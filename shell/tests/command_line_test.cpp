#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

bool IsBuiltin(std::string_view name) { return name == "CD" || name == "DIR" || name == "ECHO"; }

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
  const std::vector<std::string> params = {"RUN.BAT", "one", "two"};
  auto env = [](std::string_view name) -> std::optional<std::string> {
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
  EXPECT_EQ(c->left, "%1");
  EXPECT_EQ(c->right, "yes");

  c = ParseIf("a == b echo same");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->left, "a");
  EXPECT_EQ(c->right, "b");
  EXPECT_EQ(c->command, "echo same");

  EXPECT_FALSE(ParseIf("errorlevel x echo"));
  EXPECT_FALSE(ParseIf("exist"));
  EXPECT_FALSE(ParseIf("a==b"));
}

}  // namespace
}  // namespace shell
