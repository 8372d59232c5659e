// Every fixed table holds exactly its limit; one more is refused before
// anything is written.
#include <gtest/gtest.h>

#include "reloc/quibex.h"
#include "reloc/tests/sample_kit.h"

namespace reloc::testing {
namespace {

// One sample and its expected outcome: segs segments with per relocations each, so 4 and 1024 make
// 4096 entries.
struct LimitCase {
  const char* what;
  Build build;
  int segs, per;
  int distinct;  // when not 0: entry i gets segment (i % distinct) * 100h
  std::vector<std::string> list;
  const char* tail;  // the end of the output, or the success counts
};

std::vector<std::string> Args(const LimitCase& c) {
  std::vector<std::string> a = {"BIG"};
  a.insert(a.end(), c.list.begin(), c.list.end());
  return a;
}

// The numbers are printed in decimal but read by the tool as hexadecimal, so 4096 means segment
// 4096h. What counts is that there are sixteen and that the first is 0, the segment of the single
// relocation in the sample.
std::vector<std::string> Sixteen() {
  std::vector<std::string> v;
  for (int i = 0; i < 16; ++i) v.push_back(std::to_string(0x1000 * i));
  return v;
}

TEST(QuibexLimits, UpToTheLimitAcceptedOnePastRefused) {
  RELOC_REQUIRE_FASM();
  // The limits are 4096 entries in the table, 16 groups, 2000 offsets in a group and 2000 base
  // entries. With 17 distinct segments, listing 1000 or 0 takes one away from the groups and
  // leaves sixteen. The base limit is reached across segments: 2 * 1000 = 2000 fits, 3 * 667 =
  // 2001 does not.
  const LimitCase cases[] = {
      {"4096 entries", Build::Ignore, 4, 1024, 0, {}, "4096 relocation entries copied\n"},
      {"4097 entries", Build::Ignore, 1, 4097, 0, {}, "\nQUIBEX failed:  Relocation table too large\n"},
      {"past 4096, keep", Build::Keep, 2, 2049, 0, {"0", "1000"}, "\nQUIBEX failed:  Relocation table too large\n"},
      {"16 segments", Build::Ignore, 1, 16, 16, {}, "16 relocation entries copied\n"},
      {"17 segments", Build::Ignore, 1, 17, 17, {}, "\nQUIBEX failed:  Too many segments in table\n"},
      {"17 segments, one ignored", Build::Ignore, 1, 17, 17, {"1000"}, "16 relocation entries copied\n"},
      {"17 segments, one kept", Build::Keep, 1, 17, 17, {"0"}, "1 relocation entries in base table\n"},
      {"17 segments, keep", Build::Keep, 1, 17, 17, {}, "\nQUIBEX failed:  Too many segments in table\n"},
      {"2000 in a segment", Build::Keep, 2, 2000, 0, {},
       "4000 relocation entries copied\n0 relocation entries in base table\n"},
      {"2001 in a segment", Build::Ignore, 1, 2001, 0, {},
       "\nError on segment 0000\nQUIBEX failed:  Too many relocations in segment\n"},
      {"2000 in the base", Build::Keep, 2, 1000, 0, {"0", "1000"}, "2000 relocation entries in base table\n"},
      {"2001 in the base", Build::Keep, 3, 667, 0, {"0", "1000", "2000"},
       "\nQUIBEX failed:  Too many relocations in new base\n"},
      {"16 listed", Build::Ignore, 1, 1, 0, Sixteen(), "0 relocation entries copied\n"},
      {"16 kept", Build::Keep, 1, 1, 0, Sixteen(), "1 relocation entries in base table\n"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes exe = Segments(c.segs, c.per);
    ASSERT_FALSE(exe.empty());
    if (c.distinct) {
      auto table = TableOf(exe);
      // With 17 distinct segments, index 16 gets 16 * 100h = 1000h, which the ignore case lists,
      // and index 0 gets 0, which the keep case lists.
      for (size_t i = 0; i < table.size(); ++i) table[i].segment = uint16_t(i % size_t(c.distinct) * 0x100);
      SetTable(exe, table);
    }
    MemFileApi io;
    io.Put("BIG.EXE", exe);
    const int code = RunQuibex(c.build, io, Args(c));
    EXPECT_TRUE(EndsWith(io.stdout_text, c.tail)) << io.stdout_text;
    // The expected text decides the outcome: refusals contain the word "failed", success counts do
    // not.
    const bool refused = std::string(c.tail).find("failed") != std::string::npos;
    EXPECT_EQ(code, refused ? 1 : 0);
    if (refused) {
      EXPECT_EQ(io.files.size(), 1u) << "only the input";
      EXPECT_EQ(io.Get("BIG.EXE"), exe);
    } else {
      EXPECT_EQ(io.Get("BIG.BAK"), exe);
    }
    EXPECT_EQ(io.open_handles(), 0);
  }
}

TEST(QuibexLimits, SeventeenListedSegmentsNameTheBuildsList) {
  RELOC_REQUIRE_FASM();
  const Bytes exe = Segments(1, 1);
  for (Build b : {Build::Ignore, Build::Keep}) {
    MemFileApi io;
    io.Put("BIG.EXE", exe);
    auto args = Sixteen();
    args.insert(args.begin(), "BIG");
    // After the sixteen values this is the seventeenth.
    args.push_back("1");
    EXPECT_EQ(RunQuibex(b, io, args), 1);
    const char* text = b == Build::Keep ? "Too many keep segments" : "Too many ignored segments";
    // Exact equality shows that the list is refused right after the opening lines, before anything
    // about the file is reported.
    EXPECT_EQ(io.stdout_text, Head(b) + Fails(text));
    EXPECT_EQ(io.files.size(), 1u);
  }
}

TEST(QuibexLimits, FullSegmentIsNamedInFourUpperCaseDigits) {
  RELOC_REQUIRE_FASM();
  Bytes exe = Segments(1, 2001);
  auto table = TableOf(exe);
  // All 2001 entries share one segment, so the last one overflows its group; 0A3F tests both the
  // leading zero and the letter case.
  for (auto& e : table) e.segment = 0x0A3F;
  SetTable(exe, table);
  MemFileApi io;
  io.Put("BIG.EXE", exe);
  EXPECT_EQ(RunQuibex(Build::Ignore, io, {"BIG"}), 1);
  EXPECT_TRUE(EndsWith(io.stdout_text, "\n2001 relocation entries found\n\nError on segment 0A3F" +
                                           Fails("Too many relocations in segment")));
}

}  // namespace
}  // namespace reloc::testing
