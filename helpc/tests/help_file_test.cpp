// The file format on its own: header bytes, the nibble code, CharTable and
// decoding, including files a reader must not trust.
#include "helpc/help_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace helpc {
namespace {

CharTable Table(const std::string& chars) {
  CharTable t{};
  for (size_t i = 0; i < chars.size() && i < t.size(); ++i) t[i] = uint8_t(chars[i]);
  return t;
}

std::vector<uint8_t> Encode(const CharTable& table, const std::string& text) {
  NibbleEncoder enc(table);
  std::vector<uint8_t> out;
  for (char c : text) enc.Put(uint8_t(c), out);
  return out;
}

TEST(HelpFileTest, HeaderBytesAtTheirOffsets) {
  HelpHeader h;
  h.TopicSlots = 0x0102;
  h.LargestTopic = 0x0304;
  h.IndexedTopics = 0x0506;
  h.NameSize = 7;
  h.Width = 80;
  h.Table = Table("abcdefghijklmnop");
  const auto b = SerializeHeader(h);
  const std::vector<uint8_t> want = {'B', 'W', 'H', '2', 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 7, 80,
                                     'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), want);
  HelpHeader back;
  ASSERT_TRUE(ParseHeader(b, back));
  EXPECT_TRUE(back.IdValid());
  EXPECT_EQ(back.TopicSlots, h.TopicSlots);
  EXPECT_EQ(back.Table, h.Table);
  EXPECT_EQ(back.TopicIndexOffset(), 28u + 0x102u * 7);
  EXPECT_EQ(back.TextsOffset(), 28u + 0x102u * 15);
  EXPECT_FALSE(ParseHeader(std::span<const uint8_t>(b).first(27), back));

  const auto e = SerializeEntry(TopicEntry{0x11223344, 0x5566});
  EXPECT_EQ(std::vector<uint8_t>(e.begin(), e.end()), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x66, 0x55}));
}

TEST(HelpFileTest, NibbleCode) {
  const CharTable t = Table("ab");  // a = 0, b = 1, 00h = 2 (the first 00h entry)
  // One-nibble characters, low half first.
  EXPECT_EQ(Encode(t, "ab"), (std::vector<uint8_t>{0x10}));
  // 'A' (41h) is not in the table: 15, 1, 4; then 'b' fills the high half.
  EXPECT_EQ(Encode(t, "Ab"), (std::vector<uint8_t>{0x1F, 0x14}));
  // An odd nibble count leaves the high half zero.
  EXPECT_EQ(Encode(t, "A"), (std::vector<uint8_t>{0x1F, 0x04}));
  // Entry 15 is never used as a code, even for its own character.
  EXPECT_EQ(Encode(Table("0123456789ABCDEF"), "F"), (std::vector<uint8_t>{0x6F, 0x04}));
  // The first matching entry counts.
  EXPECT_EQ(Encode(Table("xax"), "x"), (std::vector<uint8_t>{0x00}));

  NibbleEncoder enc(t);
  std::vector<uint8_t> out;
  EXPECT_EQ(enc.Put('a', out), 1u);
  enc.Align();  // next topic starts on a fresh byte
  EXPECT_EQ(enc.Put('b', out), 1u);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x01}));
}

TEST(HelpFileTest, BuildCharTableByCountThenLowestCode) {
  std::array<uint16_t, 256> counts{};
  counts['e'] = 9;
  counts['a'] = 5;
  counts['c'] = 5;
  counts[0x0D] = 5;
  counts[0xFF] = 65535;
  EXPECT_EQ(BuildCharTable(counts), Table(std::string("\xFF" "e\x0D" "ac")));
  std::array<uint16_t, 256> all{};
  for (size_t c = 0; c < 256; ++c) all[c] = uint16_t(c % 7);
  const CharTable full = BuildCharTable(all);
  EXPECT_EQ(full[0], 6);   // the lowest code among the highest count
  EXPECT_EQ(full[1], 13);
}

TEST(HelpFileTest, DecodeStepsOverTopicNumberZeroBytes) {
  const CharTable t = Table("xy");
  // Cross-references to topics 256 and 3: number bytes 00h 01h and 03h 00h.
  const std::string text = std::string("x\x04\x00\x01\x05y\x05 \x04\x03\x00\x05x\x05y", 15) + '\0';
  const std::vector<uint8_t> coded = Encode(t, text);
  std::vector<uint8_t> out(64);
  size_t n = 0;
  ASSERT_EQ(DecodeTopic(coded, t, out, n), DecodeResult::Ok);
  EXPECT_EQ(std::string(out.begin(), out.begin() + std::ptrdiff_t(n)), text);

  // In place: coded bytes at the end of a LargestTopic buffer.
  std::vector<uint8_t> buf(text.size() + kTopicSpare);
  std::copy(coded.begin(), coded.end(), buf.end() - std::ptrdiff_t(coded.size()));
  ASSERT_EQ(DecodeTopicInPlace(buf, coded.size(), t, n), DecodeResult::Ok);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + std::ptrdiff_t(n)), text);
}

TEST(HelpFileTest, DecodeRefusesWhatItCannotTrust) {
  const CharTable t = Table("xy");
  std::vector<uint8_t> out(8);
  size_t n = 0;
  EXPECT_EQ(DecodeTopic(Encode(t, "xyxy"), t, out, n), DecodeResult::Truncated);  // no terminator
  EXPECT_EQ(DecodeTopic(std::vector<uint8_t>{0xFF}, t, out, n), DecodeResult::Truncated);  // cut in a character
  EXPECT_EQ(DecodeTopic(Encode(t, std::string(9, 'x') + '\0'), t, out, n), DecodeResult::TooLong);
  // In place with no room to spare: a write would land on unread coded bytes.
  std::vector<uint8_t> tight = Encode(t, std::string(6, 'x') + '\0');
  EXPECT_EQ(DecodeTopicInPlace(tight, tight.size(), t, n), DecodeResult::TooLong);
}

// Reference code and decoding, one nibble at a time.
struct Nibbles {
  std::vector<uint8_t> bytes;
  size_t count = 0;
  void Put(uint8_t n) {
    if (count % 2 == 0) bytes.push_back(n);
    else bytes.back() = uint8_t(bytes.back() | (n << 4));
    ++count;
  }
};

DecodeResult ReferenceDecode(const std::vector<uint8_t>& coded, const CharTable& t, size_t room, std::string& out) {
  out.clear();
  size_t at = 0;
  auto next = [&](unsigned& n) {
    if (at >= coded.size() * 2) return false;
    n = (coded[at / 2] >> (4 * (at % 2))) & 15;
    ++at;
    return true;
  };
  int number_chars = 0;
  for (;;) {
    unsigned n, lo, hi;
    if (!next(n)) return DecodeResult::Truncated;
    uint8_t c = t[n];
    if (n == 15) {
      if (!next(lo) || !next(hi)) return DecodeResult::Truncated;
      c = uint8_t(lo | (hi << 4));
    }
    if (out.size() >= room) return DecodeResult::TooLong;
    out += char(c);
    if (number_chars > 0) --number_chars;
    else if (c == kCrossRef) number_chars = 2;
    else if (c == kEndOfTopic) return DecodeResult::Ok;
  }
}

// Texts of table and other characters, with 00h and 04h among them, coded
// in runs of any length after any nibble state, against the code written
// nibble by nibble; then every prefix of the code (and of the buffer for
// it) decodes as nibble-by-nibble decoding says.
TEST(HelpFileTest, RunsAndPairsAgreeWithNibbleByNibble) {
  const CharTable t = Table(std::string("e t\x04" "aoinshrdlu\0", 16));
  uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 600; ++round) {
    std::string text;
    for (unsigned k = 0, n = next() % 90; k < n; ++k) {
      const unsigned r = next() % 10;
      text += r < 6 ? char(t[next() % 15]) : r < 9 ? char(next() % 256) : '\0';
    }
    NibbleEncoder enc(t, round % 2 == 0);  // with the table of pairs and without
    std::vector<uint8_t> out(2 * text.size() + 16);
    size_t size = 0;
    Nibbles want;
    int64_t chars = 0;
    for (size_t from = 0; from < text.size();) {
      const size_t n = std::min<size_t>(text.size() - from, next() % 12);
      // The lead a run reports is counted from the whole bytes before it.
      const int64_t ahead = chars - int64_t(want.count / 2);
      const uint32_t run_lead = enc.PutRun(reinterpret_cast<const uint8_t*>(text.data() + from), n, out.data(), size);
      int64_t most = ahead;
      for (size_t i = from; i < from + n; ++i) {
        const uint8_t c = uint8_t(text[i]);
        const auto hit = std::find(t.begin(), t.begin() + 15, c);
        if (hit != t.begin() + 15) {
          want.Put(uint8_t(hit - t.begin()));
        } else {
          want.Put(15);
          want.Put(c & 15);
          want.Put(c >> 4);
        }
        ++chars;
        most = std::max(most, chars - int64_t(want.count / 2));
      }
      EXPECT_EQ(int64_t(run_lead), most - ahead) << "round " << round;
      from += n;
    }
    out.resize(size);
    ASSERT_EQ(out, want.bytes) << "round " << round;
    EXPECT_EQ(enc.HalfPending(), want.count % 2 == 1);
    for (size_t cut = 0; cut <= out.size(); ++cut) {
      const std::vector<uint8_t> coded(out.begin(), out.begin() + std::ptrdiff_t(cut));
      for (size_t room : {text.size() / 2, text.size() + 1}) {
        std::string ref;
        const DecodeResult r = ReferenceDecode(coded, t, room, ref);
        std::vector<uint8_t> buffer(room);
        size_t n = 0;
        ASSERT_EQ(DecodeTopic(coded, t, buffer, n), r) << "round " << round << " cut " << cut;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + std::ptrdiff_t(n)), ref);
      }
    }
  }
}

TEST(HelpFileTest, LoadChecksSections) {
  HelpFile f;
  EXPECT_EQ(f.Load({'B', 'W', 'H'}), LoadResult::TooShort);
  HelpHeader h;
  auto b = SerializeHeader(h);
  b[3] = '1';
  EXPECT_EQ(f.Load({b.begin(), b.end()}), LoadResult::BadId);
  h.TopicSlots = 3;
  h.NameSize = 4;
  b = SerializeHeader(h);
  EXPECT_EQ(f.Load({b.begin(), b.end()}), LoadResult::BadTables);  // tables missing
  std::vector<uint8_t> bytes(b.begin(), b.end());
  bytes.resize(28 + 3 * 12, 0xFF);  // names all FFh, index all unused, map FFFFh
  ASSERT_EQ(f.Load(bytes), LoadResult::Ok);
  EXPECT_EQ(f.Name(1), std::string(3, '\xFF'));  // the length byte is cut to the entry
  std::string text;
  EXPECT_FALSE(f.ReadTopic(1, text));
  EXPECT_FALSE(f.ReadTopic(0, text));
  EXPECT_FALSE(f.ReadTopic(4, text));
}

}  // namespace
}  // namespace helpc
