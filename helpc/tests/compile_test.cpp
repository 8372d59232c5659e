// Compiling sources and reading the files back: the wrap rules topic by
// topic, the tables and the map, INCLUDE and the shared read buffer.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "helpc/tests/compile_util.h"

namespace helpc::testing {
namespace {

struct WrapCase {
  const char* what;
  std::string body;      // source lines after "!WIDTH 14" (wrap width 10) and "!TOPIC 1"
  std::string expected;  // the decoded topic text
};

TEST(CompileTest, WrapRulesGiveExactText) {
  const std::vector<WrapCase> cases = {
      {"words fill the line, the next word wraps", "aaa bbb ccc\n", "aaa bbb \rccc "},
      {"source lines are joined with a blank", "aaa\nbbb\n", "aaa bbb "},
      {"an empty line ends the paragraph", "aaa\n\nbbb\n", "aaa \r\rbbb "},
      {"an empty line at column 0 gives one line end", "!LINE\n\nbbb\n", "\r\rbbb "},
      {"a leading blank starts a new line and indents", "aaa\n  bbb\n", "aaa \r  bbb "},
      {"blanks beyond the wrap width are dropped", "aaaaaaaaa    b\n", "aaaaaaaaa \rb "},
      {"a word wider than the line gets no empty line above", "abcdefghijklmno\n", "abcdefghijklmno"},
      {"a wide word after others wraps once", "aa abcdefghijklmno\n", "aa \rabcdefghijklmno"},
      {"topic numbers of cross-references take no column", "aaaaaa \x04" "300\x05" "bb\x05" "c\n",
       std::string("aaaaaa \x04\x2C\x01\x05" "bb\x05" "c")},
      {"highlight switches take no column", "aaaaaaa \x01" "bb\x01\n", "aaaaaaa \x01" "bb\x01"},
      {"NOWRAP keeps lines as they are", "!NOWRAP\n  a   b  \n\naaaaaaaaaaaaaaaa\n!WRAP\nx\n",
       "  a   b  \r\raaaaaaaaaaaaaaaa\rx "},
      {"LINE and PAGE", "aa\n!LINE\nbb\n!PAGE\ncc\n", "aa \rbb \x0C" "cc "},
      {"directive words match on five characters", "aa\n! line\n!NoWrapIt\n  bb\n", "aa \r  bb\r"},
      {"comments are left out", "aa\n; not text\nbb\n", "aa bb "},
  };
  for (const WrapCase& c : cases) {
    MemFileApi io;
    Compiled r = Compile(io, "!WIDTH 14\n!TOPIC 1\n" + c.body);
    ASSERT_EQ(r.exit_code, 0) << c.what << "\n" << io.stdout_text;
    ASSERT_TRUE(r.loaded) << c.what;
    EXPECT_EQ(r.file.Header().Width, 14) << c.what;
    EXPECT_EQ(Topic(r.file, 1), c.expected) << c.what;
  }
}

TEST(CompileTest, CrossReferencesToTopicsWithZeroBytesDecodeWhole) {
  MemFileApi io;
  Compiled r = Compile(io,
                       "!TOPIC 3 Three\n"
                       "see \x04" "256\x05" "big\x05 and \x04" "3\x05" "me\x05 tail\n"
                       "!TOPIC 256 Big\nbig\n");
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  EXPECT_EQ(Topic(r.file, 3), std::string("see \x04\x00\x01\x05" "big\x05 and \x04\x03\x00\x05" "me\x05 tail ", 30));
  EXPECT_EQ(Topic(r.file, 256), "big ");
  EXPECT_EQ(r.file.Header().TopicSlots, 256);
}

TEST(CompileTest, TablesAndSortedMap) {
  MemFileApi io;
  Compiled r = Compile(io,
                       "before the first topic\n"
                       "!TOPIC 10 Beta\n!INDEX 5\nbeta text\n"
                       "!TOPIC 1 alpha\n!INDEX 3\nalpha\n"
                       "!TOPIC 4 Gamma\ngamma\n"
                       "!TOPIC 6 delta\n!NOINDEX\ndelta\n"
                       "!TOPIC 7\nno name\n"
                       "!TOPIC 8   Aardvark\n!INDEX 5\nant\n");
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  const HelpHeader& h = r.file.Header();
  EXPECT_EQ(h.TopicSlots, 10);
  EXPECT_EQ(h.NameSize, 9);  // "Aardvark" + 1
  EXPECT_EQ(h.Width, 40);
  EXPECT_EQ(h.IndexedTopics, 4);
  const std::string first = "before the first topic beta text ";
  EXPECT_EQ(Topic(r.file, 10), first);  // text before the first TOPIC joins it
  EXPECT_EQ(h.LargestTopic, first.size() + 1 + 64);

  const std::vector<uint16_t> map = r.file.TopicMap();
  ASSERT_EQ(map.size(), 10u);
  EXPECT_EQ(std::vector<uint16_t>(map.begin(), map.begin() + 5), (std::vector<uint16_t>{1, 8, 10, 4, 6}));
  EXPECT_EQ(std::set<uint16_t>(map.begin() + 5, map.end()), (std::set<uint16_t>{2, 3, 5, 7, 9}));

  // Topics lie one after the other in source order from the end of the tables.
  const std::vector<uint8_t> bytes = io.Get("HELP.HLP");
  uint32_t at = 28 + 10 * (9 + 8);
  for (uint16_t t : std::initializer_list<uint16_t>{10, 1, 4, 6, 7, 8}) {
    EXPECT_EQ(r.file.Entry(t).TextOffset, at) << t;
    at += r.file.Entry(t).TextLength;
  }
  EXPECT_EQ(at, bytes.size());
  for (uint16_t t : std::initializer_list<uint16_t>{2, 3, 5, 9}) {
    EXPECT_EQ(r.file.Entry(t).TextOffset, kNoTextOffset);
    EXPECT_EQ(r.file.Entry(t).TextLength, kNoTextLength);
    EXPECT_EQ(r.file.Name(t), "");
  }
  EXPECT_EQ(r.file.Name(8), "Aardvark");
  const std::vector<uint8_t> name1(bytes.begin() + 28, bytes.begin() + 37);
  EXPECT_EQ(name1, (std::vector<uint8_t>{5, 'a', 'l', 'p', 'h', 'a', 0, 0, 0}));
}

TEST(CompileTest, NoNamesMeansEmptyNameTable) {
  MemFileApi io;
  Compiled r = Compile(io, "!TOPIC 1\nx\n!TOPIC 2\ny\n");
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  EXPECT_EQ(r.file.Header().NameSize, 0);
  EXPECT_EQ(r.file.Header().IndexedTopics, 0);
  EXPECT_EQ(r.file.Entry(1).TextOffset, 28u + 2 * 8);
  EXPECT_EQ(Topic(r.file, 2), "y ");
}

TEST(CompileTest, CharTableCountsTextLinesOnly) {
  MemFileApi io;
  Compiled r = Compile(io, "!TOPIC 1 Name\naab\n\x04" "99\x05x\x05\n;comment zzzz\n");
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  // 'a' 2, 05h 2, 0Dh 2 (one per text line), then 04h, 'b', 'x'; digits of
  // the topic number are not counted.
  const CharTable want = {0x05, 0x0D, 'a', 0x04, 'b', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(r.file.Header().Table, want);
  EXPECT_EQ(Topic(r.file, 1), std::string("aab \x04\x63\x00\x05x\x05 ", 11));
}

TEST(CompileTest, OddNibbleTopicsStartOnFreshBytes) {
  MemFileApi io;
  // Table: 'a' 0Dh ... ; "a" + blank + 0Dh? Each topic is "a " and 00h: 00h is
  // not among the characters, so three nibbles: 1 + 1 + 3 = 5, odd.
  Compiled r = Compile(io, "!TOPIC 1\na\n!TOPIC 2\na\n");
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  const std::vector<uint8_t> bytes = io.Get("HELP.HLP");
  const TopicEntry e1 = r.file.Entry(1), e2 = r.file.Entry(2);
  EXPECT_EQ(e1.TextLength, 3);
  EXPECT_EQ(e2.TextOffset, e1.TextOffset + 3);
  EXPECT_EQ(bytes[e1.TextOffset + 2] & 0xF0, 0);  // the unused high half
  EXPECT_EQ(bytes.size(), e2.TextOffset + 3u);
  EXPECT_EQ(Topic(r.file, 1), "a ");
  EXPECT_EQ(Topic(r.file, 2), "a ");
}

// A topic of characters outside the table codes longer than it decodes
// (three nibbles each); LargestTopic still gives a buffer in which every
// topic decodes in place, coded bytes at its end.
TEST(CompileTest, LargestTopicHoldsEveryTopicDecodedInPlace) {
  std::string source = "!TOPIC 1 Common\n";
  for (int i = 0; i < 3; ++i) source += "eeee tttt aaaa oooo\n";
  source += "!TOPIC 2 Rare\n!NOWRAP\n";
  std::string line;
  for (int c = 0x80; c <= 0xFF; ++c) line += char(c);
  for (int c = 'A'; c <= 'Z'; ++c) line += char(c);
  for (int c = '0'; c <= '9'; ++c) line += char(c);
  for (size_t at = 0; at < line.size(); at += 40) source += line.substr(at, 40) + "\n";
  MemFileApi io;
  Compiled r = Compile(io, source);
  ASSERT_TRUE(r.loaded) << io.stdout_text;
  const std::vector<uint8_t> bytes = io.Get("HELP.HLP");
  const uint16_t largest = r.file.Header().LargestTopic;
  const TopicEntry rare = r.file.Entry(2);
  ASSERT_GT(rare.TextLength, Topic(r.file, 2).size() + 1 + kTopicSpare);  // the case that matters
  for (uint16_t t = 1; t <= 2; ++t) {
    SCOPED_TRACE(t);
    const TopicEntry e = r.file.Entry(t);
    std::vector<uint8_t> buffer(largest);
    ASSERT_LE(e.TextLength, largest);
    std::copy_n(bytes.begin() + e.TextOffset, e.TextLength, buffer.end() - e.TextLength);
    size_t n = 0;
    ASSERT_EQ(DecodeTopicInPlace(buffer, e.TextLength, r.file.Header().Table, n), DecodeResult::Ok);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(n - 1)), Topic(r.file, t));
  }
}

// A main file well beyond one read buffer, including a file in its middle:
// the lines come out in source order, so the unread part of the buffer was
// given back when the included file took it.
TEST(CompileTest, IncludeGivesTheReadBufferBack) {
  MemFileApi io;
  std::string main = "!TOPIC 1 Main\n!NOWRAP\n", expected;
  for (int i = 0; i < 300; ++i) {
    main += "main line " + std::to_string(i) + "\r\n";
    expected += "main line " + std::to_string(i) + "\r";
  }
  main += "!INCLUDE sub.txt ; the comment is not part of the name\n";
  std::string sub = "!TOPIC 2 Sub\n!NOWRAP\n";
  for (int i = 0; i < 5; ++i) sub += "sub " + std::to_string(i) + "\n";
  std::string after;
  for (int i = 0; i < 200; ++i) {
    main += "after " + std::to_string(i) + "\n";
    after += "after " + std::to_string(i) + "\r";
  }
  io.Put("SUB.TXT", sub);
  Compiled r = Compile(io, main);
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  EXPECT_EQ(Topic(r.file, 1), expected);
  EXPECT_EQ(Topic(r.file, 2), "sub 0\rsub 1\rsub 2\rsub 3\rsub 4\r" + after);
  ASSERT_EQ(io.seeks.size(), 2u);  // once per pass
  EXPECT_LT(io.seeks[0], 0);
  EXPECT_EQ(io.seeks[0], io.seeks[1]);
  EXPECT_GT(-io.seeks[0], 0);
  EXPECT_LT(-io.seeks[0], 4096);
}

TEST(CompileTest, WritesInBlocksOf4096) {
  MemFileApi io;
  std::string src = "!TOPIC 1 Big\n";
  for (int i = 0; i < 3000; ++i) src += "word" + std::to_string(i % 97) + " text " + std::to_string(i) + "\n";
  Compiled r = Compile(io, src);
  ASSERT_EQ(r.exit_code, 0);
  size_t odd = 0;
  for (size_t n : io.write_sizes) {
    EXPECT_LE(n, 4096u);
    odd += n != 4096;
  }
  EXPECT_LE(odd, 3u);  // the tables twice and the last piece of text
  EXPECT_GT(io.write_sizes.size(), 4u);
}

TEST(CompileTest, MalformedSourcesNeverCrash) {
  const std::vector<std::string> sources = {
      std::string("!TOPIC 1\n\x04\x05\x05\x04\n", 14),
      "!TOPIC 1 " + std::string(400, 'n') + "\n" + std::string(1000, 'w') + "\r\r\r\n",
      std::string("!TOPIC 1\ntext\x1A!TOPIC 1\nafter the end mark\n"),
      std::string("!TOPIC 2\n\x00\x01\x02\x03\x0C\xFF\n!\n", 16),
      "!TOPIC 65535\n\x04" "65535\x05" "x\x05\n",
      "!TOPIC 1\n\x04" "65536\x05" "x\x05\n",
      "!INCLUDE\n",
  };
  for (const std::string& s : sources) {
    MemFileApi io;
    Compiled r = Compile(io, s);
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1);
    if (r.exit_code == 0) {
      ASSERT_TRUE(r.loaded);
      for (uint16_t t = 1; t <= r.file.Header().TopicSlots && t != 0; ++t)
        if (r.file.Entry(t).Used()) Topic(r.file, t);
    }
  }
}

}  // namespace
}  // namespace helpc::testing

namespace helpc::testing {
namespace {

// Many topics with few distinct index numbers and names that differ only in
// case, in descending source order: the map comes out sorted.
TEST(CompileTest, SortedMapOrdersManyTopics) {
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const char* names[] = {"alpha", "ALPHA", "Beta", "beta x", "gamma", "", "Delta", "b"};
  std::vector<uint16_t> keys(301, kDefaultIndexKey);
  std::string src;
  for (unsigned t = 300; t >= 1; --t) {
    if (next() % 5 == 0) continue;  // an empty slot
    src += "!TOPIC " + std::to_string(t) + " " + names[next() % 8] + "\nx\n";
    switch (next() % 4) {
      case 1: keys[t] = uint16_t(next() % 3); src += "!INDEX " + std::to_string(keys[t]) + "\n"; break;
      case 2: keys[t] = kNoIndexKey; src += "!NOINDEX\n"; break;
      default: break;
    }
  }
  MemFileApi io;
  Compiled r = Compile(io, src);
  ASSERT_EQ(r.exit_code, 0) << io.stdout_text;
  const std::vector<uint16_t> map = r.file.TopicMap();
  ASSERT_EQ(map.size(), 300u);
  EXPECT_EQ(std::set<uint16_t>(map.begin(), map.end()).size(), 300u);  // a permutation

  auto upper = [](std::string s) {
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
  };
  // Unnamed slots last; the rest by index number (NOINDEX = FFFFh), then name.
  auto key = [&](uint16_t t) {
    const std::string name = r.file.Name(t);
    return std::make_tuple(name.empty(), name.empty() ? 0 : keys[t], upper(name));
  };
  for (size_t i = 1; i < map.size(); ++i) EXPECT_LE(key(map[i - 1]), key(map[i])) << "position " << i;
  size_t indexed = 0;
  while (indexed < map.size() && !r.file.Name(map[indexed]).empty() && keys[map[indexed]] != kNoIndexKey) ++indexed;
  EXPECT_EQ(r.file.Header().IndexedTopics, indexed);
  EXPECT_GT(indexed, 50u);
  EXPECT_LT(indexed, 250u);
}

}  // namespace
}  // namespace helpc::testing
