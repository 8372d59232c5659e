// INT 10h and the video fields of the BIOS data area, per adapter, as
// programs that detect and drive the screen see them.
#include <gtest/gtest.h>

#include <string>

#include "pc/devices/speaker.h"
#include "pc/devices/video_card.h"
#include "pc/tests/devices_guest.h"

namespace pc {
namespace {

using testing::Bda16;
using testing::Bda8;
using testing::Call;
using testing::RunGuest;

// The row count is a request: the boot cases below include adapters that stay at 25 rows when
// asked for 43 or 50.
PcConfig Config(Adapter a, int rows = 25) {
  PcConfig c;
  c.adapter = a;
  c.rows = rows;
  return c;
}

// What a detecting program reads right after boot.
struct BootCase {
  const char* name;
  Adapter adapter;
  int rows;
  uint8_t mode;          // INT 10h 0Fh
  uint16_t dcc;          // INT 10h 1A00h: AL << 8 | BL (AL 00h: not supported)
  // The value also tells colour from monochrome: the colour EGA and VGA cases expect 0, the
  // EgaMono cases 1.
  int ega_bh;            // INT 10h 12h/10h BH, -1: not supported (BH and CX unchanged)
  uint8_t rows_minus_1;  // 0040:0084 (0: the BIOS does not keep it)
  uint8_t char_height;   // 0040:0085
  uint16_t crtc;         // 0040:0063
  uint16_t equipment_video;
  // Kept apart from rows, which is only what the configuration asks for: EgaCannotShow50 asks for
  // 50 and shows 25.
  int shown_rows;        // what the card displays
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

class VideoBootTest : public ::testing::TestWithParam<BootCase> {};

// The guest only collects registers. The checks then compare three views of the same state: what
// the BIOS calls returned, the BIOS data area, and what the card itself displays.
TEST_P(VideoBootTest, BiosAndDataAreaDescribeTheAdapter) {
  const BootCase& c = GetParam();
  Pc pc(Config(c.adapter, c.rows));
  Regs mode, dcc, ega, shadow, equip;
  RunGuest(pc, [&](Machine& m) {
    mode = Call(m, 0x10, 0x0F00);
    dcc = Call(m, 0x10, 0x1A00);
    // BL = 10h selects the service; BH = FFh and CX = FFFFh are marks that a BIOS without it
    // leaves standing. That is how the test tells "not supported" from a real answer of 0.
    ega = Call(m, 0x10, 0x1200, 0xFF10, 0xFFFF);
    shadow = Call(m, 0x10, 0xFE00);
    equip = Call(m, 0x11, 0);
  });
  EXPECT_EQ(mode.al(), c.mode);
  EXPECT_EQ(mode.ah(), 80);
  EXPECT_EQ(mode.bh(), 0);
  // AL returns 1Ah when the call is supported and BL then holds the display code, so a VGA gives
  // 1A08h. The cases without the service expect both bytes to be 0.
  EXPECT_EQ(uint16_t(dcc.al() << 8 | dcc.bl()), c.dcc);
  if (c.ega_bh < 0) {
    EXPECT_EQ(ega.bx, 0xFF10);
    EXPECT_EQ(ega.cx, 0xFFFF);
  } else {
    EXPECT_EQ(ega.bh(), c.ega_bh);
    EXPECT_NE(ega.cx, 0xFFFF);
  }
  EXPECT_EQ(shadow.ax, 0xFE00);  // no multitasker answers FE00h
  EXPECT_EQ(shadow.es, 0);
  EXPECT_EQ(Bda8(pc, bda::kVideoMode), c.mode);
  EXPECT_EQ(Bda16(pc, bda::kColumns), 80);
  EXPECT_EQ(Bda8(pc, bda::kRowsMinus1), c.rows_minus_1);
  EXPECT_EQ(Bda8(pc, bda::kCharHeight), c.char_height);
  EXPECT_EQ(Bda16(pc, bda::kCrtcPort), c.crtc);
  EXPECT_EQ(Bda16(pc, bda::kCursorShape), c.mode == 7 ? 0x0B0C : 0x0607);
  EXPECT_EQ(equip.ax & 0x30, c.equipment_video);
  const DisplayView v = pc.Find<VideoCard>()->View();
  EXPECT_EQ(v.rows, c.shown_rows);
  EXPECT_EQ(v.columns, 80);
  EXPECT_EQ(v.segment, c.mode == 7 ? 0xB000 : 0xB800);
  EXPECT_TRUE(v.text);
  EXPECT_TRUE(v.blink);
  const uint16_t seg = v.segment;
  EXPECT_EQ(pc.mem().Read16(FarPtr{seg, 0}), 0x0720);
  // The last visible cell must be a blank with attribute 07h as well, which shows that the whole
  // screen was cleared. For 25 rows it lies at (2000 - 1) * 2 = 3998, for 50 rows at 7998.
  EXPECT_EQ(pc.mem().Read16(FarPtr{seg, uint16_t((c.shown_rows * 80 - 1) * 2)}), 0x0720);
}

// Mode 7 goes with CRTC port 3B4h and equipment bits 30h, mode 3 with 3D4h and 20h; a new adapter
// must keep the three in step. The first field becomes part of the test name, so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Adapters, VideoBootTest,
    ::testing::Values(
        BootCase{"Mda", Adapter::Mda, 25, 7, 0x0000, -1, 0, 0, 0x3B4, 0x30, 25},
        BootCase{"Hgc", Adapter::Hgc, 25, 7, 0x0000, -1, 0, 0, 0x3B4, 0x30, 25},
        BootCase{"HgcPlus", Adapter::HgcPlus, 25, 7, 0x0000, -1, 0, 0, 0x3B4, 0x30, 25},
        BootCase{"InColor", Adapter::InColor, 25, 7, 0x0000, -1, 0, 0, 0x3B4, 0x30, 25},
        BootCase{"Cga", Adapter::Cga, 25, 3, 0x0000, -1, 0, 0, 0x3D4, 0x20, 25},
        BootCase{"CgaIgnoresRows", Adapter::Cga, 43, 3, 0x0000, -1, 0, 0, 0x3D4, 0x20, 25},
        BootCase{"Mcga", Adapter::Mcga, 25, 3, 0x1A0C, -1, 24, 16, 0x3D4, 0x20, 25},
        BootCase{"Ega", Adapter::Ega, 25, 3, 0x0000, 0, 24, 14, 0x3D4, 0x20, 25},
        BootCase{"Ega43", Adapter::Ega, 43, 3, 0x0000, 0, 42, 8, 0x3D4, 0x20, 43},
        BootCase{"EgaCannotShow50", Adapter::Ega, 50, 3, 0x0000, 0, 24, 14, 0x3D4, 0x20, 25},
        BootCase{"EgaMono", Adapter::EgaMono, 25, 7, 0x0000, 1, 24, 14, 0x3B4, 0x30, 25},
        BootCase{"EgaMono43", Adapter::EgaMono, 43, 7, 0x0000, 1, 42, 8, 0x3B4, 0x30, 43},
        BootCase{"Vga", Adapter::Vga, 25, 3, 0x1A08, 0, 24, 16, 0x3D4, 0x20, 25},
        BootCase{"Vga43", Adapter::Vga, 43, 3, 0x1A08, 0, 42, 8, 0x3D4, 0x20, 43},
        BootCase{"Vga50", Adapter::Vga, 50, 3, 0x1A08, 0, 49, 8, 0x3D4, 0x20, 50}),
    [](const ::testing::TestParamInfo<BootCase>& i) { return std::string(i.param.name); });

// Loading a font recomputes the rows from the scan lines of the screen.
struct FontCase {
  const char* name;
  Adapter adapter;
  uint16_t scan_lines_ax;  // INT 10h 12h/30h before the mode set (0: none)
  uint16_t font_ax;        // INT 10h 11xxh
  int rows;
  int height;
};
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class VideoFontTest : public ::testing::TestWithParam<FontCase> {};

// The order of the calls matters: the choice of scan lines takes effect at the next mode set, and
// a mode set brings back the default font, so the font under test has to be loaded last.
TEST_P(VideoFontTest, RowsFollowTheFont) {
  const FontCase& c = GetParam();
  Pc pc(Config(c.adapter));
  RunGuest(pc, [&](Machine& m) {
    if (c.scan_lines_ax) Call(m, 0x10, c.scan_lines_ax, 0x0030);
    Call(m, 0x10, 0x0003);
    Call(m, 0x10, c.font_ax, 0x0000);
  });
  const uint8_t last_row = Bda8(pc, bda::kRowsMinus1);
  // A CGA BIOS does not keep the row count in the data area, so 25 stands in for it here and the
  // card's own view below does the real checking.
  EXPECT_EQ(c.adapter == Adapter::Cga ? 25 : last_row + 1, c.rows);
  EXPECT_EQ(pc.Find<VideoCard>()->View().rows, c.rows);
  EXPECT_EQ(pc.Find<VideoCard>()->View().char_height, c.height);
  if (c.adapter != Adapter::Cga) {
    EXPECT_EQ(Bda8(pc, bda::kCharHeight), c.height);
    // A page is the screen's bytes rounded up to a multiple of 256: 50 rows take 8000 bytes and
    // give 8192, 25 rows take 4000 and give 4096.
    EXPECT_EQ(Bda16(pc, bda::kPageSize), uint16_t((c.rows * 160 + 255) & ~255));
  }
}

// Rows are scan lines divided by font height, rounded down: 400 / 14 gives 28 and 350 / 8 gives
// 43. The last two cases ask for something the adapter lacks and expect the screen to stay as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Fonts, VideoFontTest,
    ::testing::Values(FontCase{"Vga8x8", Adapter::Vga, 0, 0x1112, 50, 8},
                      FontCase{"Vga8x14", Adapter::Vga, 0, 0x1111, 28, 14},
                      FontCase{"Vga8x16", Adapter::Vga, 0, 0x1114, 25, 16},
                      FontCase{"Vga350Lines8x8", Adapter::Vga, 0x1201, 0x1112, 43, 8},
                      FontCase{"Vga350Lines8x14", Adapter::Vga, 0x1201, 0x1111, 25, 14},
                      FontCase{"Ega8x8", Adapter::Ega, 0, 0x1112, 43, 8},
                      FontCase{"EgaHasNo8x16", Adapter::Ega, 0, 0x1114, 25, 14},
                      FontCase{"CgaHasNoFontService", Adapter::Cga, 0, 0x1112, 25, 8}),
    [](const ::testing::TestParamInfo<FontCase>& i) { return std::string(i.param.name); });

// The VGA boots with 50 rows so that falling back to 25 is visible. The other three adapters are
// each asked for a mode of the opposite kind, colour or monochrome, and must stay in the mode they
// booted in.
TEST(VideoModeTest, ModeSetResetsRowsAndOnlyModesTheAdapterShowsAreTaken) {
  Pc vga(Config(Adapter::Vga, 50));
  Regs after;
  RunGuest(vga, [&](Machine& m) {
    Call(m, 0x10, 0x0002);
    after = Call(m, 0x10, 0x0F00);
  });
  EXPECT_EQ(after.al(), 2);
  EXPECT_EQ(Bda8(vga, bda::kRowsMinus1), 24);

  Pc cga(Config(Adapter::Cga));
  Pc mda(Config(Adapter::Mda));
  Pc ega(Config(Adapter::EgaMono));
  RunGuest(cga, [&](Machine& m) { Call(m, 0x10, 0x0007); });
  RunGuest(mda, [&](Machine& m) { Call(m, 0x10, 0x0003); });
  RunGuest(ega, [&](Machine& m) { Call(m, 0x10, 0x0001); });
  EXPECT_EQ(Bda8(cga, bda::kVideoMode), 3);
  EXPECT_EQ(Bda8(mda, bda::kVideoMode), 7);
  EXPECT_EQ(Bda8(ega, bda::kVideoMode), 7);
}

TEST(VideoModeTest, ModeSetClearsTheScreenUnlessBit7AsksToKeepIt) {
  Pc pc(Config(Adapter::Vga));
  Regs kept;
  uint16_t cell_after_keep = 0, cell_after_clear = 0;
  RunGuest(pc, [&](Machine& m) {
    m.mem().Write16(FarPtr{0xB800, 0}, 0x1E41);
    // Mode 3 with bit 7 set, so the 'A' written just before has to survive.
    Call(m, 0x10, 0x0083);
    kept = Call(m, 0x10, 0x0F00);
    cell_after_keep = m.mem().Read16(FarPtr{0xB800, 0});
    // Bit 7 is clear this time, so the same cell must turn blank; mode 1 also halves the columns
    // to 40.
    Call(m, 0x10, 0x0001);
    cell_after_clear = m.mem().Read16(FarPtr{0xB800, 0});
  });
  EXPECT_EQ(kept.al(), 0x83);  // EGA and VGA report the keep-memory bit
  EXPECT_EQ(cell_after_keep, 0x1E41);
  EXPECT_EQ(cell_after_clear, 0x0720);
  EXPECT_EQ(Bda16(pc, bda::kColumns), 40);
  EXPECT_EQ(pc.Find<VideoCard>()->View().columns, 40);
}

TEST(VideoCursorTest, PositionAndShapeReachTheDataAreaAndTheCrtController) {
  Pc pc(Config(Adapter::Cga));
  Regs got;
  uint8_t crtc_lo = 0;
  RunGuest(pc, [&](Machine& m) {
    Call(m, 0x10, 0x0100, 0, 0x0107);
    Call(m, 0x10, 0x0200, 0, 0, 0x0C22);  // row 12, column 34
    got = Call(m, 0x10, 0x0300);
    // Index 0Fh selects the low byte of the CRTC's cursor address. Row 12, column 34 is cell 994 =
    // 3E2h, so the data port must return E2h.
    m.Out(0x3D4, 0x0F);
    crtc_lo = m.In(0x3D5);
  });
  EXPECT_EQ(got.dx, 0x0C22);
  EXPECT_EQ(got.cx, 0x0107);
  EXPECT_EQ(Bda16(pc, bda::kCursorPos), 0x0C22);
  const DisplayView v = pc.Find<VideoCard>()->View();
  EXPECT_EQ(v.cursor, 12 * 80 + 34);
  EXPECT_EQ(crtc_lo, uint8_t(12 * 80 + 34));
  EXPECT_EQ(v.cursor_start, 1);
  EXPECT_EQ(v.cursor_end, 7);
}

// The same shape is set twice, with only the emulation bit changed in between, so any difference
// between the two views comes from that bit. On the 16-line cell the lines of an 8-line shape
// double: 6 becomes 12, and 7 ends at (7 + 1) * 2 - 1 = 15.
TEST(VideoCursorTest, VgaScalesCgaShapesToItsCellUnlessEmulationIsOff) {
  Pc pc(Config(Adapter::Vga));
  DisplayView emulated, raw;
  RunGuest(pc, [&](Machine& m) {
    Call(m, 0x10, 0x0100, 0, 0x0607);
    emulated = pc.Find<VideoCard>()->View();
    // Bit 0 turns cursor emulation off. The byte is read and written back so that its other bits
    // keep their values.
    m.mem().Write8(bda::At(bda::kEgaInfo), uint8_t(m.mem().Read8(bda::At(bda::kEgaInfo)) | 1));
    Call(m, 0x10, 0x0100, 0, 0x0607);
    raw = pc.Find<VideoCard>()->View();
  });
  EXPECT_EQ(emulated.cursor_start, 12);
  EXPECT_EQ(emulated.cursor_end, 15);
  EXPECT_EQ(raw.cursor_start, 6);
  EXPECT_EQ(raw.cursor_end, 7);
  // The data area holds the shape as the caller passed it, not the scaled lines.
  EXPECT_EQ(Bda16(pc, bda::kCursorShape), 0x0607);
}

TEST(VideoPageTest, ActivePageMovesStartAddressAndFollowsItsCursor) {
  Pc pc(Config(Adapter::Ega));
  Regs mode;
  RunGuest(pc, [&](Machine& m) {
    // Page 1 is not active yet: its cursor is stored now and must show up once the page is
    // selected.
    Call(m, 0x10, 0x0200, 0x0100, 0, 0x0305);  // cursor of page 1
    Call(m, 0x10, 0x0501);
    mode = Call(m, 0x10, 0x0F00);
    Call(m, 0x10, 0x0A5A, 0x0100, 1);  // 'Z' at page 1's cursor
  });
  EXPECT_EQ(mode.bh(), 1);
  EXPECT_EQ(Bda16(pc, bda::kPageStart), 0x1000);
  const DisplayView v = pc.Find<VideoCard>()->View();
  // The card counts in character cells and the data area in bytes, so the same page starts at
  // 0800h here and at 1000h above.
  EXPECT_EQ(v.start, 0x0800);
  EXPECT_EQ(v.cursor, 0x0800 + 3 * 80 + 5);
  EXPECT_EQ(pc.mem().Read8(FarPtr{0xB800, uint16_t(0x1000 + (3 * 80 + 5) * 2)}), 'Z');
}

// The request for page 1 must be ignored, not stored.
TEST(VideoPageTest, MonochromeAdapterHasOnePage) {
  Pc pc(Config(Adapter::Mda));
  RunGuest(pc, [&](Machine& m) { Call(m, 0x10, 0x0501); });
  EXPECT_EQ(Bda8(pc, bda::kActivePage), 0);
}

// Each test gets its own VGA in 80-column colour text. CellAt and Put address page 0 with 80 cells
// to a row, so they do not fit a test that switches to 40 columns or another page. A cell holds
// the attribute in its high byte and the character in its low byte.
class VideoTextTest : public ::testing::Test {
 protected:
  Pc pc{Config(Adapter::Vga)};
  uint16_t CellAt(int row, int col) {
    return pc.mem().Read16(FarPtr{0xB800, uint16_t((row * 80 + col) * 2)});
  }
  void Put(int row, int col, uint16_t cell) {
    pc.mem().Write16(FarPtr{0xB800, uint16_t((row * 80 + col) * 2)}, cell);
  }
};

TEST_F(VideoTextTest, WriteAndReadCharactersAtTheCursor) {
  Regs read;
  RunGuest(pc, [&](Machine& m) {
    Call(m, 0x10, 0x0200, 0, 0, 0x0204);
    // CX = 3 repeats the character over columns 4 to 6. Column 7 is checked later to show that the
    // count is not overrun.
    Call(m, 0x10, 0x0941, 0x001E, 3);  // "AAA" yellow on blue
    Call(m, 0x10, 0x0A42, 0, 1);       // 'B' over the first, attribute kept
    read = Call(m, 0x10, 0x0800);
  });
  EXPECT_EQ(read.ax, 0x1E42);
  EXPECT_EQ(CellAt(2, 4), 0x1E42);
  EXPECT_EQ(CellAt(2, 6), 0x1E41);
  EXPECT_EQ(CellAt(2, 7), 0x0720);
  EXPECT_EQ(Bda16(pc, bda::kCursorPos), 0x0204);  // 09h and 0Ah leave the cursor
}

TEST_F(VideoTextTest, ScrollMovesOnlyTheWindowAndFillsWithTheAttribute) {
  RunGuest(pc, [&](Machine& m) {
    // Marks rows 0 to 5 with the digits '0' to '5', so each cell checked below tells which row it
    // came from.
    for (int row = 0; row < 6; ++row) Put(row, 10, uint16_t(0x0700 | ('0' + row)));
    Call(m, 0x10, 0x0602, 0x4F00, 0x010A, 0x040A);  // rows 1-4, column 10, up 2
    // A window one row high scrolled by one line has nothing left to move, so it is simply filled
    // with the attribute in BH.
    Call(m, 0x10, 0x0701, 0x1F00, 0x0000, 0x0000);  // cell 0,0 down 1: cleared
  });
  EXPECT_EQ(CellAt(0, 10), 0x0730);
  // Rows 1 and 2 now hold what was in rows 3 and 4, and the two rows left free get blanks with
  // attribute 4Fh. Rows 0 and 5 lie outside the window and keep their digits.
  EXPECT_EQ(CellAt(1, 10), 0x0733);
  EXPECT_EQ(CellAt(2, 10), 0x0734);
  EXPECT_EQ(CellAt(3, 10), 0x4F20);
  EXPECT_EQ(CellAt(4, 10), 0x4F20);
  EXPECT_EQ(CellAt(5, 10), 0x0735);
  EXPECT_EQ(CellAt(0, 0), 0x1F20);
}

TEST_F(VideoTextTest, TeletypeWrapsScrollsAndHonoursControlCharacters) {
  RunGuest(pc, [&](Machine& m) {
    Put(24, 0, 0x1720);  // the bottom line's attribute goes to the new line
    Put(0, 0, 0x0758);   // 'X' scrolls off the top
    Call(m, 0x10, 0x0200, 0, 0, 0x184E);  // row 24, column 78
    for (char ch : std::string("ab\bc")) Call(m, 0x10, uint16_t(0x0E00 | uint8_t(ch)));
    // The carriage return only moves to column 0; the line feed on the bottom row is what scrolls
    // the 'c' up to row 23.
    Call(m, 0x10, 0x0E0D);
    Call(m, 0x10, 0x0E0A);
    Call(m, 0x10, 0x0E64);  // 'd'
  });
  // 'b' at the last cell wraps and scrolls, the line feed scrolls again; the
  // new lines take the attribute under the cursor; backspace stops at column 0.
  EXPECT_EQ(CellAt(22, 78) & 0xFF, 'a');
  // Both letters were written on row 24 and moved up by two scrolls, while 'c' came after the
  // first scroll and moved once.
  EXPECT_EQ(CellAt(22, 79) & 0xFF, 'b');
  EXPECT_EQ(CellAt(23, 0), 0x1763);
  EXPECT_EQ(CellAt(24, 0), 0x1764);
  EXPECT_EQ(CellAt(24, 1), 0x1720);
  EXPECT_NE(CellAt(0, 0) & 0xFF, 'X');
  // Row 24, column 1: the cursor stands just behind the 'd'.
  EXPECT_EQ(Bda16(pc, bda::kCursorPos), 0x1801);
}

TEST_F(VideoTextTest, TeletypeBellSoundsATone) {
  RunGuest(pc, [&](Machine& m) { Call(m, 0x10, 0x0E07); });
  const auto& tones = pc.Find<Speaker>()->tones();
  // An assertion that stops the test, because the lines below index the first tone.
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].Hz(), 896.0, 1.0);
  EXPECT_FALSE(tones[0].sounding());
  EXPECT_EQ(CellAt(0, 0), 0x0720);  // nothing written
}

// Blink or bright background, by the adapter's own means.
TEST(VideoBlinkTest, BlinkIsSwitchedThroughTheBiosOnEgaClassAndThroughPortsOn6845Cards) {
  // BL = 0 asks for bright backgrounds instead of blinking. The EGA-class BIOSes obey, while the
  // CGA must ignore the call and go on blinking.
  Pc vga(Config(Adapter::Vga));
  Pc mcga(Config(Adapter::Mcga));
  Pc cga(Config(Adapter::Cga));
  Pc mda(Config(Adapter::Mda));
  RunGuest(vga, [&](Machine& m) { Call(m, 0x10, 0x1003, 0x0000); });
  RunGuest(mcga, [&](Machine& m) { Call(m, 0x10, 0x1003, 0x0000); });
  RunGuest(cga, [&](Machine& m) { Call(m, 0x10, 0x1003, 0x0000); });
  EXPECT_FALSE(vga.Find<VideoCard>()->View().blink);
  EXPECT_FALSE(mcga.Find<VideoCard>()->View().blink);
  EXPECT_TRUE(cga.Find<VideoCard>()->View().blink);  // a CGA BIOS has no 10h
  Pc cga2(Config(Adapter::Cga));
  // On the mode control port 09h keeps 80-column text and the display enabled and leaves the blink
  // bit, 20h, clear. The monochrome card takes the same value at 3B8h. A second CGA is used so
  // that only the port write can have changed it.
  RunGuest(cga2, [&](Machine& m) { m.Out(0x3D8, 0x09); });
  RunGuest(mda, [&](Machine& m) { m.Out(0x3B8, 0x09); });
  EXPECT_FALSE(cga2.Find<VideoCard>()->View().blink);
  EXPECT_FALSE(mda.Find<VideoCard>()->View().blink);
}

// Service 12h with BL = 20h installs the BIOS's own print screen handler. The new vector must
// point into the ROM segment, and the handler is also called once to show that it can run.
TEST(VideoEgaTest, AlternatePrintScreenReplacesVector05) {
  Pc pc(Config(Adapter::Ega));
  FarPtr before, after;
  RunGuest(pc, [&](Machine& m) {
    before = m.Vector(0x05);
    Call(m, 0x10, 0x1200, 0x0020);
    after = m.Vector(0x05);
    Call(m, 0x05, 0);  // the replacement runs
  });
  EXPECT_NE(before, after);
  EXPECT_EQ(after.segment, 0xF000);
  EXPECT_EQ(pc.machine().state(), GuestState::Off);
}

TEST(VideoEgaTest, AlternatePrintScreenLeavesAVectorAProgramTookOver) {
  Pc pc(Config(Adapter::Vga));
  const FarPtr hook{0x2000, 0x0010};
  FarPtr after;
  RunGuest(pc, [&](Machine& m) {
    m.mem().Write8(hook, 0xCF);  // a resident program's IRET
    // The vector is taken before the service is called, so the BIOS finds a handler that is not
    // its own and must leave it there.
    m.SetVector(0x05, hook);
    Call(m, 0x10, 0x1200, 0x0020);
    after = m.Vector(0x05);
  });
  EXPECT_EQ(after, hook);
}

TEST(VideoEgaTest, FontInformationReportsHeightAndRows) {
  Pc pc(Config(Adapter::Vga, 50));
  Regs info;
  // BH selects which font's address is returned; the test looks only at the character height in CX
  // and the last row number in DL, here 8 lines and 50 - 1 = 49.
  RunGuest(pc, [&](Machine& m) { info = Call(m, 0x10, 0x1130, 0x0300); });
  EXPECT_EQ(info.cx, 8);
  EXPECT_EQ(info.dl(), 49);
}

}  // namespace
}  // namespace pc
