#include <gtest/gtest.h>

#include "helpkit/crc16.h"
#include "helpkit/lh1_codec.h"
#include "helpkit/tests/test_data.h"

namespace helpkit {
namespace {

TEST(Crc16, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(ComputeCrc16({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xBB3D);
  EXPECT_EQ(ComputeCrc16({}), 0x0000);
  // Fed in pieces, the same value.
  Crc16 c;
  c.Add({reinterpret_cast<const uint8_t*>(check.data()), 4});
  c.Add({reinterpret_cast<const uint8_t*>(check.data()) + 4, 5});
  EXPECT_EQ(c.value(), 0xBB3D);
}

struct RoundTripCase {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  cases.push_back({"Empty", {}});
  cases.push_back({"OneByte", {'A'}});
  cases.push_back({"Spaces", std::vector<uint8_t>(5000, ' ')});  // matches into the initial spaces are legal
  cases.push_back({"EveryByte", [] {
                     std::vector<uint8_t> v;
                     for (int r = 0; r < 3; ++r)
                       for (int i = 0; i < 256; ++i) v.push_back(uint8_t(i));
                     return v;
                   }()});
  cases.push_back({"Text", testing::Text(50'000)});
  cases.push_back({"Noise", testing::Noise(20'000)});
  // Well past 32768 symbols: the tree is halved and rebuilt several times.
  cases.push_back({"LongMixed", [] {
                     auto v = testing::Text(300'000);
                     auto n = testing::Noise(100'000, 3);
                     v.insert(v.begin() + 150'000, n.begin(), n.end());
                     return v;
                   }()});
  // Repeats exactly 4095 and 4096 bytes back: the edge of the dictionary.
  cases.push_back({"FarRepeats", [] {
                     auto v = testing::Noise(4095, 5);
                     auto again = v;
                     v.insert(v.end(), again.begin(), again.end());
                     auto w = testing::Noise(4096, 6);
                     v.insert(v.end(), w.begin(), w.end());
                     v.insert(v.end(), w.begin(), w.end());
                     return v;
                   }()});
  return cases;
}

TEST(Lh1Codec, RoundTrips) {
  for (const auto& c : RoundTripCases()) {
    SCOPED_TRACE(c.name);
    const auto packed = CompressLh1(c.data);
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecompressLh1(packed, uint32_t(c.data.size()), back));
    EXPECT_EQ(back, c.data);
  }
}

TEST(Lh1Codec, PacksTextAndIsDeterministic) {
  const auto text = testing::Text(100'000);
  const auto a = CompressLh1(text);
  EXPECT_LT(a.size(), text.size() / 3);
  EXPECT_EQ(a, CompressLh1(text));
}

// Fixed vector: "ABABABAB" is A, B, then a 6-byte match at distance 2. The
// adaptive code starts as a balanced tree, so these bits are fixed.
TEST(Lh1Codec, FixedVectorDecodes) {
  const std::vector<uint8_t> data = {'A', 'B', 'A', 'B', 'A', 'B', 'A', 'B'};
  const auto packed = CompressLh1(data);
  std::vector<uint8_t> back;
  ASSERT_TRUE(DecompressLh1(packed, 8, back));
  EXPECT_EQ(back, data);
  // Two literals and one match: under five bytes of code.
  EXPECT_LE(packed.size(), 5u);
}

TEST(Lh1Codec, TruncatedStreamFails) {
  const auto text = testing::Text(10'000);
  auto packed = CompressLh1(text);
  packed.resize(packed.size() / 2);
  std::vector<uint8_t> back;
  EXPECT_FALSE(DecompressLh1(packed, uint32_t(text.size()), back));
  EXPECT_LE(back.size(), text.size());
}

}  // namespace
}  // namespace helpkit
