/*
 * Builds small archives in memory with AddMember and FinishArchive, checks their bytes against the
 * level 0 header layout and reads them back. An ArchiveReader steps through the members with Next,
 * which fills a Member with the header and the offset of its data; Unpack then takes that Member
 * together with the same bytes. Next returns false both at a normal end and on damage, so the
 * tests ask status() which of the two it was. The last test finds where an archive begins behind
 * an executable.
 */
#include <gtest/gtest.h>

#include "helpkit/archive.h"
#include "helpkit/crc16.h"
#include "helpkit/tests/test_data.h"

namespace helpkit {
namespace {

std::vector<uint8_t> TwoMembers() {
  std::vector<uint8_t> a;
  MemberInput text{"HELP\\BWRK.TXT", testing::Text(20'000), 0x6000, 0x1E21, 0x20};
  MemberInput noise{"NOISE.BIN", testing::Noise(3000), 0, 0x21, 0x21};
  EXPECT_TRUE(AddMember(a, text));
  EXPECT_TRUE(AddMember(a, noise));
  FinishArchive(a);
  return a;
}

TEST(Archive, WritesLevel0HeadersWithChecksum) {
  const auto a = TwoMembers();
  const std::string name = "HELP\\BWRK.TXT";
  // Header size counts from offset 2 to the CRC's end: 22 + name - 2 + 2.
  ASSERT_EQ(a[0], 22 + name.size());
  // The size byte and the checksum byte stay out of the sum, which wraps at 256. With this
  // 13-character name a[0] is 35, so the loop covers offsets 2 to 36.
  uint8_t sum = 0;
  for (size_t i = 2; i < size_t(a[0]) + 2; ++i) sum = uint8_t(sum + a[i]);
  EXPECT_EQ(a[1], sum);
  EXPECT_EQ(std::string(a.begin() + 2, a.begin() + 7), "-lh1-");
  EXPECT_EQ(a[15] | a[16] << 8, 0x6000);  // time, then date
  EXPECT_EQ(a[17] | a[18] << 8, 0x1E21);
  EXPECT_EQ(a[20], 0);  // level
  EXPECT_EQ(std::string(a.begin() + 22, a.begin() + 22 + long(name.size())), name);
  EXPECT_EQ(a.back(), 0);
}

TEST(Archive, ReadsBackEveryMemberAndStoresWhatDoesNotShrink) {
  const auto a = TwoMembers();
  ArchiveReader r(a);
  Member m;
  std::vector<uint8_t> out;
  ASSERT_TRUE(r.Next(m));
  EXPECT_EQ(m.header.method, Method::Lh1);
  EXPECT_EQ(m.header.attribute, 0x20);
  ASSERT_EQ(Unpack(a, m, out), UnpackResult::Ok);
  EXPECT_EQ(out, testing::Text(20'000));
  ASSERT_TRUE(r.Next(m));
  EXPECT_EQ(m.header.method, Method::Stored);
  EXPECT_EQ(m.header.packed_size, 3000u);
  EXPECT_EQ(m.header.attribute, 0x21);
  ASSERT_EQ(Unpack(a, m, out), UnpackResult::Ok);
  EXPECT_EQ(out, testing::Noise(3000));
  EXPECT_FALSE(r.Next(m));
  EXPECT_EQ(r.status(), ArchiveStatus::Ok);
}

// Damage made at one place of a good archive, and what the reader says.
TEST(Archive, DamageIsReportedNeverReadPast) {
  const auto good = TwoMembers();
  const size_t first_data = size_t(good[0]) + 2;
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    ArchiveStatus status;       // after the first member
    UnpackResult first_member;  // when it is read at all
    bool first_read;
  } cases[] = {
      {"CutInsideFirstData", [&](auto& a) { a.resize(first_data + 50); }, ArchiveStatus::DataPastEnd,
       UnpackResult::Ok, false},
      {"CutInsideFirstHeader", [&](auto& a) { a.resize(10); }, ArchiveStatus::HeaderTruncated, UnpackResult::Ok,
       false},
      {"HeaderChecksum", [&](auto& a) { a[1] ^= 1; }, ArchiveStatus::BadHeaderChecksum, UnpackResult::Ok, false},
      {"PackedSizeHuge", [&](auto& a) {
         // Offsets 7 to 10 hold the packed size, low byte first, so it becomes 0x7FFFFFFF. The
         // checksum is then made good again, or the reader would report BadHeaderChecksum instead
         // of the size.
         a[7] = a[8] = a[9] = 0xFF;
         a[10] = 0x7F;
         uint8_t s = 0;
         for (size_t i = 2; i < size_t(a[0]) + 2; ++i) s = uint8_t(s + a[i]);
         a[1] = s;
       },
       ArchiveStatus::DataPastEnd, UnpackResult::Ok, false},
      {"UnknownMethod", [&](auto& a) {
         // Offset 5 is the digit in "-lh1-", so the method reads "-lh9-".
         a[5] = '9';
         uint8_t s = 0;
         for (size_t i = 2; i < size_t(a[0]) + 2; ++i) s = uint8_t(s + a[i]);
         a[1] = s;
       },
       ArchiveStatus::UnknownMethod, UnpackResult::Ok, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = good;
    c.damage(a);
    ArchiveReader r(a);
    Member m;
    std::vector<uint8_t> out;
    ASSERT_EQ(r.Next(m), c.first_read);
    if (c.first_read) {
      EXPECT_EQ(Unpack(a, m, out), c.first_member);
    } else {
      EXPECT_EQ(r.status(), c.status);
    }
  }
}

TEST(Archive, ChangedDataFailsTheCrcOrTheDecoder) {
  auto a = TwoMembers();
  ArchiveReader r(a);
  Member packed, stored;
  ASSERT_TRUE(r.Next(packed));
  ASSERT_TRUE(r.Next(stored));
  // A flipped bit in stored data leaves the length as it was, so only the CRC can tell. In packed
  // data it can also derail the decoder, which is why the second check rules out Ok without naming
  // a result.
  a[stored.data_offset + 7] ^= 0x01;
  a[packed.data_offset + 100] ^= 0x10;
  std::vector<uint8_t> out;
  EXPECT_EQ(Unpack(a, stored, out), UnpackResult::CrcMismatch);
  EXPECT_NE(Unpack(a, packed, out), UnpackResult::Ok);
}

TEST(Archive, StartOfArchiveInsideAnExecutable) {
  std::vector<uint8_t> exe(1000, 0);
  exe[0] = 'M';
  exe[1] = 'Z';
  // One full page of 512 bytes plus 188 in the last page gives 700; 188 fits in the low byte at
  // offset 2.
  exe[2] = 700 - 512;  // bytes in the last page
  exe[4] = 2;          // pages
  EXPECT_EQ(ArchiveStart(exe), 700u);
  const std::vector<uint8_t> plain = TwoMembers();
  EXPECT_EQ(ArchiveStart(plain), 0u);
}

}  // namespace
}  // namespace helpkit
