// Off-screen text screens: size limits, aiming the writers, and the part
// of the picture copied into the window, clipped to what remains of it.
#include <gtest/gtest.h>

#include "windows/library.h"
#include "windows/tests/test_pc.h"

namespace windows {
namespace {

using testing::TestPc;

struct Off : ::testing::Test {
  TestPc pc;
  WindowLibrary lib{pc.scr};
};

TEST_F(Off, SizesAndRefusals) {
  struct Case {
    uint16_t rows, columns;
    bool ok;
  } cases[] = {{60, 128, true}, {256, 128, false}, {0, 10, false}, {10, 0, false},
               {2, 300, true}, {1, 32760, true}, {1, 32761, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns);
    OffScreen o;
    // A refused request has to clear the record, so Rows starts at a value that none of the cases
    // asks for.
    o.Rows = 99;
    EXPECT_EQ(lib.NewOffScreen(o, c.rows, c.columns), c.ok);
    if (c.ok) {
      EXPECT_EQ(o.Size, c.rows * c.columns * 2);
      // The 15 spare bytes leave room to move the start up to a paragraph boundary. They also set
      // the limit: 1x32760 needs 65520 + 15 = 65535 bytes, the largest 16-bit count, while 1x32761
      // would need 65537.
      EXPECT_EQ(pc.heap.sizes.back(), o.Size + 15u);
      EXPECT_GE(uint32_t(o.Segment) * 16, o.Block.Linear());
      EXPECT_LT(uint32_t(o.Segment) * 16, o.Block.Linear() + 16);
    } else {
      EXPECT_EQ(o.Segment, 0);
      EXPECT_EQ(o.Rows, 0);
    }
  }
  // The heap refuses once its count passes fail_after, so setting that to the current count makes
  // the very next request fail.
  pc.heap.fail_after = pc.heap.allocations;
  OffScreen o;
  EXPECT_FALSE(lib.NewOffScreen(o, 10, 10));
  EXPECT_EQ(o.Segment, 0);
  // A record holding no screen is ignored by every operation.
  const auto before = pc.Cells();
  lib.FillOffScreen(o, 0x70, 'x');
  lib.AimAtOffScreen(o);
  lib.ShowOffScreenPart(o, 1, 1);
  EXPECT_EQ(pc.scr.state.TargetSegment, pc.scr.state.ScreenSegment);
  EXPECT_EQ(pc.Cells(), before);
}

TEST_F(Off, WritersAimedAtItAndBack) {
  OffScreen o;
  ASSERT_TRUE(lib.NewOffScreen(o, 60, 128));
  lib.FillOffScreen(o, 0x00, ' ');
  const auto before = pc.Cells();
  lib.AimAtOffScreen(o);
  pc.scr.WriteAt("far", 60, 126, 0x4F);
  lib.AimAtScreen();
  EXPECT_EQ(pc.Cells(), before);
  // Row 60, column 126 is cell 59 * 128 + 125 = 7677 of the picture, at byte 15354. The stride is
  // the picture's 128 columns, not the screen's 80.
  EXPECT_EQ(pc.m.mem().Read16(pc::FarPtr{o.Segment, uint16_t((59 * 128 + 125) * 2)}), 0x4F00 | 'f');

  OffScreen wide;
  ASSERT_TRUE(lib.NewOffScreen(wide, 2, 300));
  lib.AimAtOffScreen(wide);
  EXPECT_EQ(pc.scr.state.TargetSegment, pc.scr.state.ScreenSegment) << "300 columns cannot be aimed at";
}

TEST_F(Off, ShowPartClipsToWindowAndPicture) {
  OffScreen o;
  ASSERT_TRUE(lib.NewOffScreen(o, 60, 128));
  // Each cell holds its own row in the high byte and its column in the low byte, so a copied cell
  // tells where it came from.
  for (int r = 1; r <= 60; ++r)
    for (int c = 1; c <= 128; ++c)
      pc.m.mem().Write16(pc::FarPtr{o.Segment, uint16_t(((r - 1) * 128 + c - 1) * 2)},
                         uint16_t(r << 8 | c));
  pc.Fill('.', 0x07);
  const auto before = pc.Cells();
  pc.scr.SetWindow(11, 6, 30, 15);

  struct Case {
    // The picture cell that goes to the window's upper left corner. From 55,120 the picture has
    // rows 55 to 60 and columns 120 to 128 left, so 6 by 9 cells reach the 20 by 10 window. A zero
    // or a position past the picture copies nothing.
    uint16_t row, column;
    int rows, columns;  // cells copied
  } cases[] = {{55, 120, 6, 9}, {1, 1, 10, 20}, {60, 128, 1, 1}, {0, 5, 0, 0}, {5, 0, 0, 0},
               {61, 1, 0, 0}, {1, 129, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
    // Puts the old screen back, or cells copied by the case before would show up in this one.
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        pc.m.mem().Write16(pc::FarPtr{0xB800, uint16_t(((y - 1) * 80 + x - 1) * 2)},
                           before[size_t((y - 1) * 80 + x - 1)]);
    lib.ShowOffScreenPart(o, c.row, c.column);
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const int dr = y - 6, dc = x - 11;
        const bool copied = dr >= 0 && dr < c.rows && dc >= 0 && dc < c.columns;
        const uint16_t want = copied ? uint16_t((c.row + dr) << 8 | (c.column + dc))
                                     : before[size_t((y - 1) * 80 + x - 1)];
        ASSERT_EQ(pc.Cell(x, y), want) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace windows
