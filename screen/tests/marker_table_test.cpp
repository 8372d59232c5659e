// Tables found behind their markers in a program image.
#include <gtest/gtest.h>

#include "screen/marker_table.h"

namespace screen {
namespace {

struct MarkerTable : ::testing::Test {
  pc::Memory mem;
  static constexpr pc::FarPtr kImage{0x2000, 0x0010};
  // Puts `bytes` at `at` bytes into the image.
  void Put(uint32_t at, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) mem.Write8(kImage.Plus(int32_t(at + i)), uint8_t(bytes[i]));
  }
};

TEST_F(MarkerTable, TheFirstWholeLengthPrefixedMarkerDecides) {
  Put(0, "\x04table");          // a shorter length byte: not the marker
  Put(10, "\x05table\x01\x02");
  Put(30, "\x05table\x09\x09");  // a second occurrence
  const auto at = FindMarkerTable(mem, kImage, 64, "table");
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, kImage.Plus(16));
  EXPECT_EQ(ReadMarkerTable(mem, kImage, 64, "table", 2), (std::vector<uint8_t>{1, 2}));
}

TEST_F(MarkerTable, AMarkerOrTableBeyondTheImageIsNotFound) {
  Put(10, "\x05table\x01\x02");
  EXPECT_FALSE(FindMarkerTable(mem, kImage, 15, "table")) << "the marker's last byte lies outside";
  EXPECT_TRUE(FindMarkerTable(mem, kImage, 16, "table"));
  EXPECT_FALSE(ReadMarkerTable(mem, kImage, 17, "table", 2)) << "the table runs past the image";
  EXPECT_TRUE(ReadMarkerTable(mem, kImage, 18, "table", 2));
  EXPECT_FALSE(FindMarkerTable(mem, kImage, 64, "other"));
  EXPECT_FALSE(FindMarkerTable(mem, kImage, 64, ""));
}

}  // namespace
}  // namespace screen
