// Cell writers and readers, CopyCells, retrace waits and attribute rules,
// on ordinary memory buffers and on the screen.
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

constexpr uint16_t kBuffer = 0x5000;

// Points the unit's target at ordinary memory, so tests can look at the raw cells. Tests that need
// the real screen change the target again.
struct CellsTest : ScreenTest {
  CellsTest() {
    Start();
    s.state.TargetSegment = kBuffer;  // an off-screen text screen of 40 columns
    s.state.TargetColumns = 40;
  }
  uint16_t Word(uint16_t segment, uint16_t offset) { return mem().Read16(pc::FarPtr{segment, offset}); }
  void Cells(uint16_t segment, std::initializer_list<uint16_t> words) {
    uint16_t off = 0;
    for (uint16_t w : words) {
      mem().Write16(pc::FarPtr{segment, off}, w);
      off = uint16_t(off + 2);
    }
  }
};

TEST_F(CellsTest, WriteAtStoresCharacterAttributePairsAtTheTargetsRowAndColumn) {
  s.WriteAt("ab\r\x01", 2, 3, 0x1E);
  // Row 2, column 3 of a 40-column target is cell 42, byte offset 84.
  const uint16_t at = ((1 * 40) + 2) * 2;
  // The character is the low byte of the word and the attribute the high byte.
  EXPECT_EQ(Word(kBuffer, at), 0x1E61);
  EXPECT_EQ(Word(kBuffer, at + 2), 0x1E62);
  EXPECT_EQ(Word(kBuffer, at + 4), 0x1E0D);  // control characters are glyphs here
  EXPECT_EQ(Word(kBuffer, at + 6), 0x1E01);
  // The cells on both sides of the run must stay untouched.
  EXPECT_EQ(Word(kBuffer, at - 2), 0);
  EXPECT_EQ(Word(kBuffer, at + 8), 0);
  EXPECT_EQ(s.ReadCharsAt(4, 2, 3), "ab\r\x01");
  EXPECT_EQ(s.ReadAttrsAt(2, 2, 3), "\x1E\x1E");
  EXPECT_EQ(s.ReadCharsAt(0, 2, 3), "");
}

TEST_F(CellsTest, WritesOfEveryLengthLandCellForCell) {
  std::string all;
  // Codes run from 255 down to 1, so neighbouring cells always differ and a shifted or repeated
  // cell shows up.
  for (int i = 0; i < 255; ++i) all.push_back(char(255 - i));
  s.state.TargetColumns = 255;
  for (uint8_t n : std::initializer_list<uint8_t>{1, 3, 4, 15, 16, 17, 37, 80, 254, 255}) {
    // Clears 256 cells, one more than the longest string, so that the check behind the string
    // reads a cleared cell even for n = 255.
    mem().Fill(pc::FarPtr{kBuffer, 0}, 2 * 256, 0);
    s.WriteAt(std::string_view(all).substr(0, n), 1, 1, 0x5A);
    EXPECT_EQ(s.ReadCharsAt(n, 1, 1), all.substr(0, n)) << int(n);
    EXPECT_EQ(s.ReadAttrsAt(n, 1, 1), std::string(n, '\x5A')) << int(n);
    EXPECT_EQ(Word(kBuffer, uint16_t(2 * n)), 0) << int(n);  // nothing beyond the string
  }
}

TEST_F(CellsTest, EmptyWritesAndZeroCountsChangeNothing) {
  // The 200 bytes take in the copy's source at offset 100 as well as the first cells, where all
  // three calls aim.
  const auto before = mem().ReadBytes(pc::FarPtr{kBuffer, 0}, 200);
  s.WriteAt("", 1, 1, 0x70);
  s.PaintAttrAt(0, 1, 1, 0x70);
  s.CopyCells(pc::FarPtr{kBuffer, 100}, pc::FarPtr{kBuffer, 0}, 0);
  EXPECT_EQ(mem().ReadBytes(pc::FarPtr{kBuffer, 0}, 200), before);
}

TEST_F(CellsTest, PaintAttrAtChangesOnlyAttributesAndRunsOnAcrossRows) {
  s.WriteAt(std::string(40, 'x'), 1, 1, 0x07);
  s.WriteAt(std::string(40, 'y'), 2, 1, 0x07);
  // 42 cells are one full row of 40 and two cells of the next; the third cell there keeps 07h.
  s.PaintAttrAt(42, 1, 1, 0x4F);
  EXPECT_EQ(s.ReadAttrsAt(40, 1, 1), std::string(40, '\x4F'));
  EXPECT_EQ(s.ReadAttrsAt(3, 2, 1), "\x4F\x4F\x07");
  EXPECT_EQ(s.ReadCharsAt(2, 2, 1), "yy");
}

TEST_F(CellsTest, WindowRelativeFormsAddTheWindowCornerAndMapAttributes) {
  bios.SetTextMode(7);
  // Needed after the mode change so that the unit takes up the new mode. From here on the writes
  // are expected on the screen, no longer in kBuffer.
  s.RefreshScreenState();
  s.SetWindow(10, 5, 30, 12);
  s.WriteInWindow("x", 1, 2, 0x1E);  // yellow on blue shows as bright on a monochrome screen
  // The window starts at column 10, row 5, so its column 2, row 1 is column 11, row 5 of the
  // screen, which the fixture counts from 0 as row 4, column 10.
  EXPECT_EQ(bios.CharAt(4, 10), 'x');
  EXPECT_EQ(bios.AttrAt(4, 10), 0x0F);
  EXPECT_EQ(s.ReadCharsInWindow(1, 1, 2), "x");
  s.PaintAttrInWindow(1, 1, 2, 0x70);
  EXPECT_EQ(s.ReadAttrsInWindow(1, 1, 2), "\x70");
  s.WriteAt("y", 5, 11, 0x1E);  // the absolute form passes the attribute unchanged
  EXPECT_EQ(bios.AttrAt(4, 10), 0x1E);
}

TEST_F(CellsTest, CellWritersDoNotClipButStayInTheirSegment) {
  s.state.TargetColumns = 80;
  // Cell 254 * 80 + 254 = 20574 lies at byte offset 41148, still inside the 64 KB segment.
  s.WriteAt("xyz", 255, 255, 0x07);  // far outside a 25x80 screen: written where computed
  const uint16_t at = uint16_t((254 * 80 + 254) * 2);
  EXPECT_EQ(Word(kBuffer, at), 0x0778);
  // A run that crosses the end of the segment wraps to its start, as a string store does.
  s.state.TargetColumns = 0x7FFF;
  // Row 2 starts at cell 7FFFh, and doubling that gives FFFEh, the last word of the segment.
  s.WriteAt("ab", 2, 0x01, 0x07);  // offset FFFEh, then 0000h
  EXPECT_EQ(Word(kBuffer, 0xFFFE), 0x0761);
  EXPECT_EQ(Word(kBuffer, 0x0000), 0x0762);
}

struct CopyCase {
  const char* name;
  pc::FarPtr source, dest;
};

TEST_F(CellsTest, CopyCellsMovesEveryCellWhateverTheOverlap) {
  // The fourth destination is the same memory as the first one: segment 4FFFh, offset 12h is
  // linear address 50002h. Comparing segments or offsets alone would miss this overlap. In the
  // last case only two cells fit before the source wraps to offset 0.
  const CopyCase cases[] = {
      {"forward overlap, same segment", {kBuffer, 0}, {kBuffer, 2}},
      {"backward overlap, same segment", {kBuffer, 2}, {kBuffer, 0}},
      {"no overlap", {kBuffer, 0}, {kBuffer, 100}},
      {"overlap named through different segments", {kBuffer, 0}, {uint16_t(kBuffer - 1), 0x12}},
      {"source wraps its segment", {kBuffer, 0xFFFC}, {0x7000, 0}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The source is filled anew for each case, since an overlapping copy overwrites part of it.
    // For the same reason only the destination is checked afterwards.
    for (uint16_t i = 0; i < 10; ++i) mem().Write16(c.source.Plus(2 * i), uint16_t(0x0700 + 'a' + i));
    s.CopyCells(c.source, c.dest, 10);
    for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(mem().Read16(c.dest.Plus(2 * i)), 0x0700 + 'a' + i) << i;
  }
}

// Retrace waits: a CGA status port that counts its reads.
struct SnowTest : CellsTest {
  RetraceStatus status;
  SnowTest() {
    bios.m.ports().Attach(0x3DA, 0x3DA, &status);
    s.state.AvoidSnow = true;
  }
  // Counts only the status reads made while f runs, by clearing the counter first.
  int ReadsFor(const std::function<void()>& f) {
    status.reads = 0;
    f();
    return status.reads;
  }
};

TEST_F(SnowTest, OnlyAccessesThatReachTheColourSegmentWaitForTheRetrace) {
  const pc::FarPtr screen{0xB800, 0}, buffer{kBuffer, 0};
  s.state.TargetSegment = kBuffer;
  // With AvoidSnow on but the target outside segment B8xxh, no status read may happen.
  EXPECT_EQ(ReadsFor([&] { s.WriteAt("hello", 1, 1, 7); }), 0);
  EXPECT_EQ(ReadsFor([&] { (void)s.ReadCharsAt(5, 1, 1); }), 0);
  EXPECT_EQ(ReadsFor([&] { s.CopyCells(buffer, buffer.Plus(20), 5); }), 0);
  s.state.TargetSegment = 0xB800;
  // Five cells with at least two status reads each. It is a lower bound because the number of
  // polls per wait depends on the simulated status.
  EXPECT_GE(ReadsFor([&] { s.WriteAt("hello", 1, 1, 7); }), 5 * 2);
  EXPECT_GE(ReadsFor([&] { s.PaintAttrAt(5, 1, 1, 7); }), 5 * 2);
  // One end of the copy on the screen is enough to require the waits.
  EXPECT_GE(ReadsFor([&] { s.CopyCells(buffer, screen, 5); }), 5 * 2);
  EXPECT_GE(ReadsFor([&] { s.CopyCells(screen, screen.Plus(20), 5); }), 5 * 2);
  EXPECT_TRUE(bios.regs.intf());  // enabled again after every cell
  s.state.AvoidSnow = false;
  EXPECT_EQ(ReadsFor([&] { s.WriteAt("hello", 1, 1, 7); }), 0);
}

// Passes only if the wait gives up by itself and the cells are stored all the same; an unbounded
// poll would never return.
TEST_F(SnowTest, AStatusPortThatNeverChangesDoesNotHangTheWriter) {
  status.period = 1;  // bit 0 always set: the retrace never ends
  s.state.TargetSegment = 0xB800;
  s.WriteAt("ok", 1, 1, 7);
  EXPECT_EQ(s.ReadCharsAt(2, 1, 1), "ok");
}

struct MonoCase {
  uint8_t mode;
  HerculesKind card;
  bool mapping;
  VideoAttr in, out;
};

TEST_F(CellsTest, ToMonoAttrFollowsTheModeTheCardAndTheSwitch) {
  using enum HerculesKind;
  // In mode 7 the colours reduce to monochrome attributes, and 9Eh keeps its blink bit as 8Fh.
  // Modes 0 and 2 also map: 1Eh becomes 1Fh and 4Fh becomes 7Fh. Mode 3, an InColor card or the
  // switch turned off leaves the attribute as it is.
  const MonoCase cases[] = {
      {7, NoHercules, true, 0x1E, 0x0F}, {7, NoHercules, true, 0x70, 0x70},
      {7, NoHercules, true, 0x4F, 0x70}, {7, NoHercules, true, 0x07, 0x07},
      {7, NoHercules, true, 0x00, 0x00}, {7, NoHercules, true, 0x9E, 0x8F},
      {7, NoHercules, true, 0x01, 0x01}, {3, NoHercules, true, 0x1E, 0x1E},
      {3, NoHercules, true, 0xCF, 0xCF}, {2, NoHercules, true, 0x4F, 0x7F},
      {0, NoHercules, true, 0x1E, 0x1F}, {7, InColorCard, true, 0x1E, 0x1E},
      {7, InColorCard, true, 0x9E, 0x9E}, {7, NoHercules, false, 0x1E, 0x1E},
      {3, NoHercules, false, 0xCF, 0xCF},
  };
  for (const MonoCase& c : cases) {
    s.state.ModeWord = c.mode;
    s.state.HerculesCard = c.card;
    s.settings.MonoMapping = c.mapping;
    EXPECT_EQ(s.ToMonoAttr(c.in), c.out) << "mode " << int(c.mode) << " attr " << std::hex << int(c.in);
  }
}

TEST_F(CellsTest, AttributeSettersCombineWithTheCurrentAttribute) {
  s.state.CurrentAttr = 0x17;
  // 30 is 16 + 14: colour Eh plus the blink bit 80h, while background 1 stays, giving 9Eh.
  s.SetForeground(30);  // 16 and above blink
  EXPECT_EQ(s.state.CurrentAttr, 0x9E);
  s.SetBackground(12);
  EXPECT_EQ(s.state.CurrentAttr, 0xCE);
  // The mask 77h clears blink as well as brightness, so CEh becomes 46h; BrightText then restores
  // only the brightness.
  s.DimText();
  EXPECT_EQ(s.state.CurrentAttr, 0x46);
  s.BrightText();
  EXPECT_EQ(s.state.CurrentAttr, 0x4E);
  s.state.StartupAttr = 0x07;
  s.PlainText();
  EXPECT_EQ(s.state.CurrentAttr, 0x07);
}

TEST_F(CellsTest, PutCharAtCursorWritesDirectlyOrThroughTheBios) {
  bios.SetCursor(3, 4);
  s.state.CurrentAttr = 0x1F;
  s.PutCharAtCursor('Q');
  EXPECT_EQ(bios.CharAt(3, 4), 'Q');
  EXPECT_EQ(bios.AttrAt(3, 4), 0x1F);
  EXPECT_EQ(s.CharAtCursor(), 'Q');
  EXPECT_EQ(s.AttrAtCursor(), 0x1F);
  // Forces the BIOS path, which StartScreen selects when BIOS and data area disagree about the
  // cursor.
  s.state.WriteDirect = false;
  bios.video_calls.clear();
  s.PutCharAtCursor('R');
  ASSERT_EQ(bios.video_calls.size(), 1u);
  // Function 09h of INT 10h, write character and attribute, with 'R' (52h) in the low byte.
  EXPECT_EQ(bios.video_calls[0], 0x0952);
  EXPECT_EQ(bios.CharAt(3, 4), 'R');
}

}  // namespace
}  // namespace screen::testing
