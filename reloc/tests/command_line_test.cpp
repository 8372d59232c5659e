/*
 * Pins down how the command line becomes a file name and a segment list, without running the tool
 * itself. The first argument is the name and those after it are read as hexadecimal segments.
 * FormNames derives the input, temporary and backup names from that name, which the prompt can
 * supply instead.
 */
#include "reloc/command_line.h"

#include <gtest/gtest.h>

#include "pc/tests/mem_file_api.h"

namespace reloc {
namespace {

TEST(QuibexCommandTail, WordsBetweenBlanksAndTabs) {
  EXPECT_EQ(CommandTailArgs(" PROG  1A2B\t3C "), (std::vector<std::string>{"PROG", "1A2B", "3C"}));
  EXPECT_TRUE(CommandTailArgs("  \t ").empty());
}

TEST(QuibexScanHex, ReadsLikePercentX) {
  struct Case {
    const char* text;
    std::optional<uint16_t> value;
  };
  // An empty value means that no digit was found. After a sign and prefix, reading stops at the
  // first character that is no hexadecimal digit, and only the low 16 bits are kept, so 12345
  // gives 2345h and -1 gives FFFFh.
  const Case cases[] = {
      {"1A2B", 0x1A2B}, {"1a2b", 0x1A2B},  {"0x1000", 0x1000}, {"0X0a3f", 0x0A3F}, {"  \t3C", 0x3C},
      {"+10", 0x10},    {"-1", 0xFFFF},    {"-0x10", 0xFFF0},  {"12zz", 0x12},     {"0xg", 0},
      {"0x", 0},        {"12345", 0x2345}, {"xyz", {}},        {"", {}},           {"-", {}},
      {"+ 1", {}},      {"g1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanHex(c.text), c.value) << '"' << c.text << '"';
}

TEST(QuibexSegmentList, FirstArgumentWithoutNumberEndsTheList) {
  SegmentList list;
  ASSERT_EQ(ParseSegmentList({"PROG", "1A2B", "xyz", "3C"}, list), Msg::None);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.values[0], 0x1A2B);
  EXPECT_TRUE(list.Contains(0x1A2B));
  EXPECT_FALSE(list.Contains(0x3C));
}

TEST(QuibexSegmentList, SixteenValuesFitAndASeventeenthIsRefused) {
  std::vector<std::string> args = {"PROG"};
  for (int i = 0; i < 16; ++i) args.push_back(std::to_string(i));
  SegmentList list;
  ASSERT_EQ(ParseSegmentList(args, list), Msg::None);
  EXPECT_EQ(list.count, 16);
  EXPECT_EQ(list.values[15], 0x15);  // read as hexadecimal
  args.push_back("0");
  EXPECT_EQ(ParseSegmentList(args, list), Msg::TooManyListed);
  // A non-number before the 17th value ends the list in time.
  args.insert(args.end() - 1, "xyz");
  // The list was already filled by the earlier calls, so success here also shows that a parse
  // starts from an empty list.
  EXPECT_EQ(ParseSegmentList(args, list), Msg::None);
}

TEST(QuibexFileNames, ExtensionRules) {
  struct Case {
    const char* name;
    const char* input;
    const char* temp;
    const char* backup;
  };
  const Case cases[] = {
      {"PROG", "PROG.EXE", "PROG.EX$", "PROG.BAK"},
      {"PROG.COM", "PROG.COM", "PROG.EX$", "PROG.BAK"},
      {"a.b.c", "a.b.c", "a.b.EX$", "a.b.BAK"},
      {"DIR.X\\PROG", "DIR.X\\PROG", "DIR.EX$", "DIR.BAK"},  // the last "." anywhere counts
      {"PROG.", "PROG.", "PROG.EX$", "PROG.BAK"},
  };
  for (const Case& c : cases) {
    const auto n = FormNames(c.name);
    ASSERT_TRUE(n) << c.name;
    EXPECT_EQ(n->input, c.input);
    EXPECT_EQ(n->temp, c.temp);
    EXPECT_EQ(n->backup, c.backup);
  }
}

TEST(QuibexFileNames, NamesMustFitTheirBuffers) {
  // Each name may have at most 79 characters: 75 letters plus four for the extension just fit.
  EXPECT_TRUE(FormNames(std::string(75, 'A')));   // 79 with ".EXE"
  EXPECT_FALSE(FormNames(std::string(76, 'A')));  // 80 with ".EXE"
  EXPECT_TRUE(FormNames(std::string(75, 'A') + ".X"));
  EXPECT_TRUE(FormNames(std::string(75, 'A') + "."));
  EXPECT_FALSE(FormNames(std::string(76, 'A') + "."));  // the temporary name grows past 79
  EXPECT_FALSE(FormNames(""));
}

TEST(QuibexNamePrompt, ReadsOneWord) {
  pc::dosapi::testing::MemFileApi io;
  io.stdin_text = " \r\n  prog.com other\n";
  // Leading blanks and line ends are skipped and the word ends at the next blank; without input
  // the name is empty, which FormNames refuses.
  EXPECT_EQ(PromptForName(io), "prog.com");
  EXPECT_EQ(io.stdout_text, "\nEnter file name: ");
  pc::dosapi::testing::MemFileApi empty;
  EXPECT_EQ(PromptForName(empty), "");
}

}  // namespace
}  // namespace reloc
