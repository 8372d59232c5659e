// Frames, the window, scrolling and screen save/restore.
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

struct WindowTest : ScreenTest {
  WindowTest() {
    Start();
    // A recognisable screen: row r holds letters starting at 'A' + r.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        mem().Write16(pc::FarPtr{0xB800, uint16_t((r * 80 + c) * 2)},
                      uint16_t(('A' + (r + c) % 26) | ((r % 7 + 1) << 8)));
  }
  std::vector<uint8_t> Screenful() { return mem().ReadBytes(pc::FarPtr{0xB800, 0}, 4000); }
};

TEST_F(WindowTest, DrawFrameDrawsTheBorderAndCentresTheTitle) {
  s.DrawFrame(10, 3, 29, 6, 0x1F, 0x70, "Status");
  EXPECT_EQ(bios.RowText(2, 9, 20), "\xD5" + std::string(6, '\xCD') + "Status" + std::string(6, '\xCD') + "\xB8");
  EXPECT_EQ(bios.AttrAt(2, 16), 0x70);  // the title sits at columns 17-22
  EXPECT_EQ(bios.AttrAt(2, 15), 0x1F);
  EXPECT_EQ(bios.AttrAt(2, 22), 0x1F);
  EXPECT_EQ(bios.CharAt(3, 9), 0xB3);
  EXPECT_EQ(bios.CharAt(3, 28), 0xB3);
  EXPECT_EQ(bios.CharAt(3, 10), 'A' + (3 + 10) % 26);  // the inside is untouched
  EXPECT_EQ(bios.RowText(5, 9, 20), "\xD4" + std::string(18, '\xCD') + "\xBE");
}

TEST_F(WindowTest, FramesOfOneAndTwoRowsAndOverlongTitles) {
  s.settings.FrameChars = kSingleLineFrame;
  s.DrawFrame(1, 1, 5, 1, 0x07, 0x07, "");  // one row: the bottom line over the top line
  EXPECT_EQ(bios.RowText(0, 0, 5), "\xC0\xC4\xC4\xC4\xD9");
  s.DrawFrame(1, 3, 5, 4, 0x07, 0x07, "");  // two rows: no sides
  EXPECT_EQ(bios.RowText(2, 0, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(bios.RowText(3, 0, 5), "\xC0\xC4\xC4\xC4\xD9");
  s.DrawFrame(1, 6, 8, 8, 0x07, 0x70, "A long title");
  EXPECT_EQ(bios.RowText(5, 0, 8), "\xDA" "A long\xBF");  // cut to the inside, from left + 1
  const auto before = Screenful();
  s.DrawFrame(9, 9, 9, 12, 0x07, 0x07, "x");  // right <= left: nothing
  EXPECT_EQ(Screenful(), before);
}

TEST_F(WindowTest, SaveThenRestoreGivesBackTheScreenExactly) {
  TestHeap heap(0x6000, 8000);
  s.heap = &heap;
  const auto before = Screenful();
  pc::FarPtr buffer;
  ASSERT_TRUE(s.SaveRect(5, 3, 24, 10, true, buffer));
  EXPECT_EQ(heap.used, 8u * 20 * 2);
  // The buffer holds the rows back to back, exactly as in video memory.
  EXPECT_EQ(mem().Read16(buffer), mem().Read16(pc::FarPtr{0xB800, (2 * 80 + 4) * 2}));
  EXPECT_EQ(mem().Read16(buffer.Plus(20 * 2)), mem().Read16(pc::FarPtr{0xB800, (3 * 80 + 4) * 2}));
  s.state.CurrentAttr = 0x4E;
  s.SetWindow(5, 3, 24, 10);
  s.ClearWindow();
  s.DrawFrame(5, 3, 24, 10, 0x1F, 0x1F, "Menu");
  s.RestoreRect(5, 3, 24, 10, true, buffer);
  EXPECT_EQ(Screenful(), before);
  EXPECT_TRUE(buffer.IsNull());
  EXPECT_EQ(heap.freed, 8u * 20 * 2);
}

TEST_F(WindowTest, SaveRectOfTheWholeScreenNeedsFourThousandBytesAndFailsCleanly) {
  TestHeap heap(0x6000, 3999);
  s.heap = &heap;
  pc::FarPtr buffer{0x1234, 0x5678};
  EXPECT_FALSE(s.SaveRect(1, 1, 80, 25, true, buffer));
  EXPECT_EQ(buffer, (pc::FarPtr{0x1234, 0x5678}));
  TestHeap enough(0x6000, 4000);
  s.heap = &enough;
  EXPECT_TRUE(s.SaveRect(1, 1, 80, 25, true, buffer));
  EXPECT_EQ(mem().ReadBytes(buffer, 4000), Screenful());
  // Without a program heap the blocks come from DOS.
  s.heap = nullptr;
  bios.memory_limit_segment = uint16_t(bios.next_free_segment + 100);
  EXPECT_FALSE(s.SaveRect(1, 1, 80, 25, true, buffer));
  EXPECT_TRUE(s.SaveRect(1, 1, 40, 5, true, buffer));
}

TEST_F(WindowTest, SetWindowRefusesImpossibleRectangles) {
  struct Case {
    uint8_t l, t, r, b;
    bool accepted;
  } cases[] = {
      {1, 1, 80, 25, true}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {0, 1, 10, 10, false},
      {1, 0, 10, 10, false}, {11, 1, 10, 10, false}, {1, 11, 10, 10, false}, {5, 5, 5, 5, true},
  };
  for (const Case& c : cases) {
    s.FullScreenWindow();
    s.SetWindow(c.l, c.t, c.r, c.b);
    const bool changed = !(s.state.WinLeft == 0 && s.state.WinTop == 0 && s.state.WinRight == 79 &&
                           s.state.WinBottom == 24);
    const bool full = c.l == 1 && c.t == 1 && c.r == 80 && c.b == 25;
    EXPECT_EQ(changed || full, c.accepted) << int(c.l) << "," << int(c.t) << "," << int(c.r) << "," << int(c.b);
  }
  s.SetWindow(10, 5, 30, 12);
  EXPECT_EQ(s.CursorPosAbs(), 0x050A);  // cursor at the window's top-left cell
}

// The direct scrolling engine gives the same picture as the BIOS: over part
// of the rows and over whole rows, with and without retrace waits.
TEST_F(WindowTest, DirectScrollingMatchesTheBiosScroll) {
  RetraceStatus status;
  bios.m.ports().Attach(0x3DA, 0x3DA, &status);
  struct Case {
    ScrollDirection dir;
    uint8_t lines;
  } cases[] = {{ScrollDirection::Up, 1}, {ScrollDirection::Up, 3}, {ScrollDirection::Up, 0},
               {ScrollDirection::Up, 9}, {ScrollDirection::Down, 1}, {ScrollDirection::Down, 4},
               {ScrollDirection::Down, 0}, {ScrollDirection::Down, 200}};
  struct Region {
    uint8_t left, right;
  } regions[] = {{10, 30}, {0, 79}};
  const auto start = Screenful();
  for (const Region& g : regions) {
    for (bool snow : {false, true}) {
      for (const Case& c : cases) {
        mem().WriteBytes(pc::FarPtr{0xB800, 0}, start);
        s.settings.ScrollViaBios = true;
        s.ScrollRegion(c.dir, c.lines, 0x4E, 2, g.left, 9, g.right);
        const auto via_bios = Screenful();
        mem().WriteBytes(pc::FarPtr{0xB800, 0}, start);
        s.settings.ScrollViaBios = false;
        s.state.AvoidSnow = snow;
        status.reads = 0;
        s.ScrollRegion(c.dir, c.lines, 0x4E, 2, g.left, 9, g.right);
        s.state.AvoidSnow = false;
        EXPECT_EQ(Screenful(), via_bios) << (c.dir == ScrollDirection::Up ? "up " : "down ")
                                         << int(c.lines) << " columns " << int(g.left) << "-"
                                         << int(g.right) << (snow ? " snow" : "");
        EXPECT_EQ(status.reads > 0, snow);
      }
    }
  }
}

TEST_F(WindowTest, BlankCharFillsOneDirectClearOnly) {
  s.settings.ScrollViaBios = true;  // a non-blank fill cannot go through the BIOS
  s.settings.BlankChar = '.';
  bios.video_calls.clear();
  s.ScrollUpRect(1, 1, 10, 2, 0);
  EXPECT_TRUE(bios.video_calls.empty());
  EXPECT_EQ(bios.RowText(1, 0, 10), "..........");
  EXPECT_EQ(s.settings.BlankChar, ' ');
  s.ScrollUpRect(1, 1, 10, 2, 0);
  EXPECT_EQ(bios.RowText(1, 0, 10), "          ");
  EXPECT_EQ(bios.video_calls.size(), 1u);  // blank fill: the BIOS does it
}

TEST_F(WindowTest, InsertAndDeleteLineWorkFromTheCursorRowInsideTheWindow) {
  s.settings.ScrollViaBios = false;
  s.SetWindow(11, 3, 20, 8);
  const std::string row4 = bios.RowText(3, 10, 10), row5 = bios.RowText(4, 10, 10);
  s.CursorTo(1, 2);  // absolute row 4
  s.DeleteLine();
  EXPECT_EQ(bios.RowText(3, 10, 10), row5);
  EXPECT_EQ(bios.RowText(7, 10, 10), "          ");
  EXPECT_EQ(bios.CharAt(3, 9), 'A' + (3 + 9) % 26);  // outside the window: untouched
  s.InsertLine();
  EXPECT_EQ(bios.RowText(3, 10, 10), "          ");
  EXPECT_EQ(bios.RowText(4, 10, 10), row5);
  EXPECT_EQ(s.CursorPosAbs(), 0x040B);  // the cursor does not move
  // On the window's last row only that row is cleared.
  const std::string row7 = bios.RowText(6, 10, 10);
  s.CursorTo(1, 6);
  s.DeleteLine();
  EXPECT_EQ(bios.RowText(7, 10, 10), "          ");
  EXPECT_EQ(bios.RowText(6, 10, 10), row7);
  (void)row4;
}

TEST_F(WindowTest, ClearWindowAndClearToLineEnd) {
  s.settings.ScrollViaBios = false;
  s.state.CurrentAttr = 0x1F;
  s.SetWindow(11, 3, 20, 8);
  s.CursorTo(4, 2);
  s.ClearToLineEnd();
  EXPECT_EQ(bios.RowText(3, 13, 7), "       ");
  EXPECT_NE(bios.CharAt(3, 12), ' ');
  EXPECT_NE(bios.CharAt(3, 20), ' ');
  s.ClearWindow();
  for (int r = 2; r <= 7; ++r) EXPECT_EQ(bios.RowText(r, 10, 10), "          ");
  EXPECT_EQ(bios.AttrAt(7, 19), 0x1F);
  EXPECT_EQ(s.CursorPosAbs(), 0x030B);
}

}  // namespace
}  // namespace screen::testing
