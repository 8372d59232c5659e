/*
 * Checks padding, stripping, case mapping and byte search on small literal inputs. The case tables
 * cover bytes above 7Fh as well as ASCII, and the search that ignores case must fold both kinds.
 * Search results are 0-based offsets or kNotFound.
 */
#include "screen/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screen {
namespace {

// A view, not a copy: the string has to outlive the span. A temporary passed in lasts until the
// end of the full expression, which covers the search call.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(StringsTest, PadAndStrip) {
  EXPECT_EQ(PadRight("abc", '.', 5), "abc..");
  EXPECT_EQ(PadRight("abc", '.', 2), "abc");
  EXPECT_EQ(PadRightBlanks("", 3), "   ");
  EXPECT_EQ(PadRight("x", '-', 300).size(), 255u);  // never beyond 255
  EXPECT_EQ(StripControls(" \t \x01 "), "");
  EXPECT_EQ(StripControls("\t a b \r\n"), "a b");
}

TEST(StringsTest, UpperAndLowerCharTables) {
  struct Case { uint8_t in, upper, lower; };
  // Some mappings go one way: 85h becomes a plain 'A', and 'A' goes down to 'a'. Others are pairs,
  // such as 84h and 8Eh.
  const std::vector<Case> cases = {
      {'a', 'A', 'a'},   {'z', 'Z', 'z'},   {'A', 'A', 'a'},   {'{', '{', '{'},
      {'@', '@', '@'},   {0x84, 0x8E, 0x84}, {0x85, 'A', 0x85}, {0x8E, 0x8E, 0x84},
      {0x81, 0x9A, 0x81}, {0x9A, 0x9A, 0x81}, {0x87, 0x80, 0x87}, {0x80, 0x80, 0x87},
      {0xA4, 0xA5, 0xA4}, {0xA5, 0xA5, 0xA4}, {0xA6, 'A', 0xA6}, {0xA7, 'O', 0xA7},
      {0x8A, 'E', 0x8A}, {0x8F, 0x8F, 0x86}, {0x90, 0x90, 0x82}, {0x92, 0x92, 0x91},
      {0x99, 0x99, 0x94}, {0x8E, 0x8E, 0x84}, {0xA8, 0xA8, 0xA8}, {0x7F, 0x7F, 0x7F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperChar(c.in), c.upper) << std::hex << int(c.in);
    EXPECT_EQ(LowerChar(c.in), c.lower) << std::hex << int(c.in);
  }
  EXPECT_EQ(UpperString("ab\x84z1"), "AB\x8EZ1");
  EXPECT_EQ(LowerString("AB\x8E" "Z1"), "ab\x84z1");
}

TEST(StringsTest, FindBytes) {
  const std::string block = "hello World";
  EXPECT_EQ(FindBytes(Bytes(block), Bytes("lo")), 3);
  EXPECT_EQ(FindBytes(Bytes(block), Bytes("ld")), 9);  // at the very end
  EXPECT_EQ(FindBytes(Bytes(block), Bytes("world")), kNotFound);
  EXPECT_EQ(FindBytesNoCase(Bytes(block), Bytes("WORLD")), 6);
  EXPECT_EQ(FindBytes(Bytes("a"), Bytes("ab")), kNotFound);  // block shorter than pattern
  // An empty pattern is not found, rather than matching at 0.
  EXPECT_EQ(FindBytes(Bytes(block), Bytes("")), kNotFound);
  EXPECT_EQ(FindBytes(Bytes("aab"), Bytes("ab")), 1);  // a first-byte hit that fails, then a match
  EXPECT_EQ(FindBytesNoCase(Bytes("x\x84y"), Bytes("\x8EY")), 1);
}

}  // namespace
}  // namespace screen
