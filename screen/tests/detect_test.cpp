// Adapter, mode and Hercules detection, and the unit's start-up.
#include "pc/abi/bda.h"
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

using enum AdapterType;

// One row pairs the answers the fake BIOS gives with the state expected from them. In the rows
// where the 1A00h call is not answered, both display codes are zero and the result has to come
// from the EGA call and the mode.
struct AdapterCase {
  const char* name;
  uint8_t mode, columns, rows;
  bool combination;          // INT 10h 1A00h answered
  uint8_t active, alternate; // display codes
  bool ega;                  // INT 10h 12h/10h answered
  uint8_t ega_monitor;
  // Values 0 to 4 force an adapter. The rows use both 5 and FFh to ask for normal detection.
  uint8_t override_value;
  AdapterType want_active, want_best;
  // A forced CGA or MDA expects 25 rows although the BIOS is set to 50, while override 4 keeps the
  // 50 it reads.
  uint16_t want_rows;
  bool want_8x8;
};

// All rows run on one fixture, so every BIOS field has to be set again for each row, or an answer
// from the row before would leak into the next.
TEST_F(ScreenTest, DetectAdapterGivesTheAnswersForEachAdapterAndMonitor) {
  const AdapterCase cases[] = {
      {"VGA, 50 rows", 3, 80, 50, true, 8, 0, true, 0, 0xFF, Vga, Vga, 50, true},
      {"VGA, 43 rows keeps the flag clear", 3, 80, 43, true, 8, 0, true, 0, 0xFF, Vga, Vga, 43, false},
      {"VGA, 50 rows of 40 columns", 1, 40, 50, true, 8, 0, true, 0, 0xFF, Vga, Vga, 50, false},
      {"EGA colour, 43 rows", 3, 80, 43, false, 0, 0, true, 0, 0xFF, Ega, Ega, 43, true},
      {"EGA colour monitor, monochrome card active", 7, 80, 25, false, 0, 0, true, 0, 0xFF, Mda, Ega, 25, false},
      {"EGA monochrome monitor, colour mode", 3, 80, 25, false, 0, 0, true, 1, 0xFF, Cga, Ega, 25, false},
      {"EGA on a monochrome monitor in mode 7", 7, 80, 25, false, 0, 0, true, 1, 0xFF, Ega, Ega, 25, false},
      {"CGA alone", 3, 80, 25, false, 0, 0, false, 0, 0xFF, Cga, Mda, 25, false},
      {"MDA alone", 7, 80, 25, false, 0, 0, false, 0, 0xFF, Mda, Mda, 25, false},
      {"unusable display code falls back to the EGA test", 3, 80, 25, true, 9, 0, false, 0, 0xFF, Cga, Mda, 25, false},
      {"MCGA", 3, 80, 25, true, 0x0C, 0, false, 0, 0xFF, Mcga, Mcga, 25, false},
      {"MDA active beside a VGA", 7, 80, 25, true, 1, 8, true, 0, 0xFF, Mda, Vga, 25, false},
      {"alternate below the active code is not picked", 3, 80, 25, true, 8, 4, true, 0, 0xFF, Vga, Vga, 25, false},
      {"CGA active beside an EGA", 3, 80, 25, true, 2, 4, true, 0, 0xFF, Cga, Ega, 25, false},
      {"override 1 in mode 7", 7, 80, 50, true, 8, 0, true, 0, 1, Mda, Mda, 25, false},
      {"override 0 in mode 3", 3, 80, 50, true, 8, 0, true, 0, 0, Cga, Mda, 25, false},
      {"override 4 reads the rows", 3, 80, 50, false, 0, 0, false, 0, 4, Vga, Vga, 50, true},
      {"override above 4 means detection", 3, 80, 50, true, 8, 0, true, 0, 5, Vga, Vga, 50, true},
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(c.name);
    bios.SetTextMode(c.mode, c.columns, c.rows);
    bios.display_combination = c.combination;
    bios.active_code = c.active;
    bios.alternate_code = c.alternate;
    bios.ega_info = c.ega;
    bios.ega_monitor = c.ega_monitor;
    s.settings.AdapterOverride = c.override_value;
    // The mode is read before the adapter is detected, and the checks below look at the result of
    // both calls. The low byte of ModeWord comes out as the mode even when the font flag is set.
    s.ReadVideoMode();
    s.DetectAdapter();
    EXPECT_EQ(s.state.ActiveAdapter, c.want_active);
    EXPECT_EQ(s.state.BestAdapter, c.want_best);
    EXPECT_EQ(s.state.Rows, c.want_rows);
    // LastRowIndex counts from zero, so 50 rows give 49.
    EXPECT_EQ(s.state.LastRowIndex, c.want_rows - 1);
    EXPECT_EQ((s.state.ModeWord & kFont8x8Flag) != 0, c.want_8x8);
    EXPECT_EQ(s.state.ModeWord & 0xFF, c.mode);
  }
}

TEST_F(ScreenTest, ReadVideoModeFindsTheSegmentOfTheDisplayedPage) {
  bios.SetTextMode(3);
  // The mode byte is 83h, so the expected 3 shows that bit 7 is stripped before the mode is used.
  mem().Write8(pc::bda::At(pc::bda::kVideoMode), 0x83);  // keep-memory bit of the last mode set
  // The page start is a byte offset. 1000h bytes are 100h paragraphs, which moves the colour
  // segment from B800h to B900h.
  mem().Write16(pc::bda::At(pc::bda::kPageStart), 0x1000);
  mem().Write8(pc::bda::At(pc::bda::kActivePage), 1);
  EXPECT_EQ(s.ReadVideoMode(), 3);
  EXPECT_EQ(s.state.ScreenSegment, 0xB900);
  EXPECT_EQ(s.state.TargetSegment, 0xB900);
  EXPECT_EQ(s.state.Page, 1);
  EXPECT_TRUE(s.state.IsTextMode);

  bios.SetTextMode(7);
  s.state.TargetSegment = 0x5000;  // a program's off-screen target is reset
  s.state.TargetColumns = 132;
  EXPECT_EQ(s.ReadVideoMode(), 7);
  EXPECT_EQ(s.state.TargetSegment, 0xB000);
  EXPECT_EQ(s.state.TargetColumns, 80);

  // Mode 4 is a graphics mode, so IsTextMode has to go back to false after the text modes above.
  bios.SetTextMode(4, 40);
  s.ReadVideoMode();
  EXPECT_FALSE(s.state.IsTextMode);
  EXPECT_EQ(s.state.Columns, 40);
}

// Three readings in a row: offered but not asked for, asked for and offered, and asked for but no
// longer offered. The last one shows that the in-use flag is worked out afresh on each reading.
TEST_F(ScreenTest, ShadowBufferIsUsedOnlyWhenAskedForAndOffered) {
  bios.shadow_segment = 0x6000;
  s.ReadVideoMode();
  EXPECT_FALSE(s.state.ShadowBufferInUse);
  EXPECT_EQ(s.state.ScreenSegment, 0xB800);
  s.settings.ProbeShadowBuffer = true;
  s.ReadVideoMode();
  EXPECT_TRUE(s.state.ShadowBufferInUse);
  EXPECT_EQ(s.state.ScreenSegment, 0x6000);
  EXPECT_EQ(s.state.TargetSegment, 0x6000);
  bios.shadow_segment.reset();
  s.ReadVideoMode();
  EXPECT_FALSE(s.state.ShadowBufferInUse);
}

// Port 3BAh of a monochrome card: bit 7 toggles every `period` reads when
// the card is a Hercules card; bits 4-6 name the model.
struct MonoStatus : pc::PortDevice {
  // The count is not reset between the cases of a test, so a probe may begin at any point of the
  // toggle cycle.
  int reads = 0, period = 0;  // 0: bit 7 never changes
  uint8_t id = 0;
  uint8_t In(uint16_t) override {
    ++reads;
    // With a period of 100, reads 1 to 99 give a clear bit, 100 to 199 a set one and 200 to 299 a
    // clear one again. The test for zero comes first because it also guards the division.
    const bool vsync = period != 0 && (reads / period) % 2 == 1;
    return uint8_t((vsync ? 0x80 : 0) | id);
  }
  void Out(uint16_t, uint8_t) override {}
};

// With neither the display combination nor the EGA call answered, mode 7 resolves to a plain MDA,
// the setting in which the status port decides. Model bits 30h match neither the Plus nor the
// InColor value and so count as an ordinary Hgc.
TEST_F(ScreenTest, DetectHerculesTellsTheCardsApartByTheirStatusPort) {
  MonoStatus status;
  bios.m.ports().Attach(0x3BA, 0x3BA, &status);
  bios.SetTextMode(7);
  bios.display_combination = false;
  bios.ega_info = false;
  struct Case {
    int period;
    uint8_t id;
    HerculesKind want;
  } cases[] = {
      {0, 0x50, HerculesKind::NoHercules},  // a plain MDA: no vertical sync bit
      {100, 0x00, HerculesKind::Hgc},
      {100, 0x10, HerculesKind::HgcPlus},
      {100, 0x50, HerculesKind::InColorCard},
      {100, 0x30, HerculesKind::Hgc},
  };
  for (const Case& c : cases) {
    status.period = c.period;
    status.id = c.id;
    s.RefreshScreenState();
    EXPECT_EQ(s.state.HerculesCard, c.want) << int(c.id) << " " << c.period;
  }
  // Without an 80x25 monochrome initial mode in the equipment word there is no card to find.
  mem().Write16(pc::bda::At(pc::bda::kEquipment), 0x0020);
  // The port toggles again here, so a missing card can be explained by the equipment word alone.
  // Its value 20h has bits 4-5 at 10b, colour 80x25, where monochrome would be 11b.
  status.period = 100;
  s.RefreshScreenState();
  EXPECT_EQ(s.state.HerculesCard, HerculesKind::NoHercules);
}

// The adapter stays a CGA throughout. Setting CompaqOrZenithRom is what turns snow avoidance off
// in the second refresh.
TEST_F(ScreenTest, RefreshResetsTheWindowAndAvoidsSnowOnlyOnAPlainCga) {
  bios.display_combination = false;
  bios.ega_info = false;
  s.RefreshScreenState();
  EXPECT_EQ(s.state.ActiveAdapter, Cga);
  EXPECT_TRUE(s.state.AvoidSnow);
  // SetWindow takes corners counted from 1, while the window fields checked below count from 0, so
  // a full 80x25 screen reads 0, 0, 79, 24.
  s.SetWindow(5, 5, 10, 10);
  s.state.CompaqOrZenithRom = true;
  s.RefreshScreenState();
  EXPECT_FALSE(s.state.AvoidSnow);
  EXPECT_EQ(s.state.WinLeft, 0);
  EXPECT_EQ(s.state.WinTop, 0);
  EXPECT_EQ(s.state.WinRight, 79);
  EXPECT_EQ(s.state.WinBottom, 24);
}

TEST_F(ScreenTest, StartUpReadsTheScreenHooksCtrlBreakAndRepairsTheCursorWord) {
  bios.SetCursor(2, 3);
  // The cell holds character 41h and attribute 9Eh. Start-up drops the blink bit 80h, which leaves
  // the 1Eh expected for both attributes.
  mem().Write16(pc::FarPtr{0xB800, (2 * 80 + 3) * 2}, 0x9E41);  // blinking attribute under the cursor
  mem().WriteBytes(pc::FarPtr{0xF000, 0xFFEA}, std::vector<uint8_t>{'C', 'O', 'M', 'P', 'A', 'Q'});
  // The vector has to be taken before Start, which replaces it. ExitScreen must later put exactly
  // this value back.
  const pc::FarPtr old_break = bios.m.Vector(0x1B);
  Start();
  EXPECT_TRUE(s.state.WriteDirect);
  EXPECT_EQ(s.state.CurrentAttr, 0x1E);
  EXPECT_EQ(s.state.StartupAttr, 0x1E);
  EXPECT_TRUE(s.state.CompaqOrZenithRom);
  EXPECT_TRUE(s.state.BreakEnabled);
  EXPECT_EQ(s.stdin_binding, ConsoleBinding::ThisUnit);
  EXPECT_NE(bios.m.Vector(0x1B), old_break);
  EXPECT_EQ(s.state.SavedBreakVector, old_break);

  pc::Regs q = bios.regs;  // Ctrl-Break: the handler only notes it
  bios.m.Int(0x1B, q);
  EXPECT_TRUE(s.state.BreakSeen);
  s.ExitScreen();
  EXPECT_EQ(bios.m.Vector(0x1B), old_break);
}

TEST(ScreenLifetimeTest, AHandlerLeftInTheProgramsMemoryOutlivesItsUnitHarmlessly) {
  FakeBios b;
  {
    Screen gone(b.m, b.program_arena);
    // The inner scope ends without ExitScreen, so vector 1Bh still points at the routine in the
    // arena of b, which outlives the unit.
    gone.StartScreen();  // hooks 1Bh; the program never runs its exit procedure
  }
  pc::Regs q = b.regs;
  b.m.Int(0x1B, q);  // reaches the routine, which finds no unit behind it
  // An equal stack pointer shows that the interrupt returned with its frame fully popped.
  EXPECT_EQ(q.sp, b.regs.sp);
}

TEST_F(ScreenTest, WriteDirectNeedsTheBiosAndItsDataAreaToAgree) {
  // A BIOS whose cursor answer differs from the data area (a multitasker's, say).
  bios.SetCursor(1, 1);
  // Only the cursor query, function 03h, is answered falsely, with 0505h against the real position
  // 1, 1. Every other function goes on to the BIOS entry, so start-up otherwise works normally.
  auto h = bios.m.Register(pc::FarPtr{0x2100, 0}, "test", "odd video", [&](pc::Regs& r) {
    if (r.ah() == 0x03) {
      r.dx = 0x0505;
      return pc::Exit::Iret();
    }
    return pc::Exit::JumpTo(pc::FarPtr{0xF000, 0xE000});
  });
  bios.m.SetVector(0x10, pc::FarPtr{0x2100, 0});
  Start();
  EXPECT_FALSE(s.state.WriteDirect);
}

// A word that already suits its mode must come through unchanged; the other two are replaced by
// the usual shape for monochrome or colour. Each case needs a BIOS of its own because the repair
// happens in StartScreen.
TEST_F(ScreenTest, CursorTypeWordIsRepairedAtStartUp) {
  struct Case {
    uint8_t mode;
    uint16_t before, after;
  } cases[] = {{7, 0x0607, 0x0B0C}, {3, 0x0067, 0x0607}, {3, 0x0607, 0x0607}, {7, 0x0B0C, 0x0B0C}};
  for (const Case& c : cases) {
    FakeBios b;
    b.SetTextMode(c.mode);
    b.m.mem().Write16(pc::bda::At(pc::bda::kCursorShape), c.before);
    Screen scr(b.m, b.program_arena);
    scr.StartScreen();
    EXPECT_EQ(b.m.mem().Read16(pc::bda::At(pc::bda::kCursorShape)), c.after) << std::hex << c.before;
  }
}

TEST_F(ScreenTest, StartUpTurnsTheSpeakerOffAndPutsAnInColorCardIntoItsMode) {
  PortLog speaker, crtc;
  // Bits 0 and 1 of port 61h gate the timer and drive the speaker, so both start set and must be
  // clear after start-up.
  speaker.value = 0x03;
  MonoStatus status;
  status.period = 100;
  status.id = 0x50;
  bios.m.ports().Attach(0x61, 0x61, &speaker);
  bios.m.ports().Attach(0x3B4, 0x3B5, &crtc);
  bios.m.ports().Attach(0x3BA, 0x3BA, &status);
  bios.SetTextMode(7);
  bios.display_combination = false;
  bios.ega_info = false;
  Start();
  EXPECT_EQ(s.state.HerculesCard, HerculesKind::InColorCard);
  EXPECT_EQ(speaker.value & 0x03, 0);
  // Register 17h := 0, as one word OUT: index low, value high.
  ASSERT_GE(crtc.writes.size(), 2u);
  EXPECT_EQ(crtc.writes[0], (std::pair<uint16_t, uint8_t>{0x3B4, 0x17}));
  EXPECT_EQ(crtc.writes[1], (std::pair<uint16_t, uint8_t>{0x3B5, 0x00}));
  // Clearing the log makes entry 1 the data byte of the next register write, which is 20h when the
  // mode is switched off.
  crtc.writes.clear();
  s.SetInColorMode(false);
  EXPECT_EQ(crtc.writes[1].second, 0x20);
}

TEST_F(ScreenTest, AForeignConsoleDriverEndsTheProgramWithAMessage) {
  s.stdin_binding = ConsoleBinding::Foreign;
  s.ConsoleOwnerCheck();
  EXPECT_EQ(bios.dos_output, "CRT/BWCRT conflict\r\n");
  EXPECT_EQ(bios.exit_code, 1);
  // A second machine is needed because the first already holds an exit code. With
  // CheckConsoleOwner off, SetWindow must leave the program running despite the foreign binding.
  FakeBios quiet;
  Screen other(quiet.m, quiet.program_arena);
  other.stdin_binding = ConsoleBinding::Foreign;
  other.settings.CheckConsoleOwner = false;
  other.SetWindow(1, 1, 10, 10);
  EXPECT_FALSE(quiet.exit_code.has_value());
}

TEST_F(ScreenTest, DelayCalibrationCountsOneTickAndWaitsAreExact) {
  bios.StartTicks();
  Start();
  // A timer tick lasts about 55 ms. The integer quotient is 1191, so counts from 1189 to 1193
  // pass.
  EXPECT_NEAR(s.state.LoopsPerMs, 65536 / 55, 2);
  const pc::Cycles t0 = bios.m.Now();
  // A wait of zero must return without using a single cycle, and the longer wait may not carry
  // over the rounding in LoopsPerMs.
  s.WaitMs(0);
  EXPECT_EQ(bios.m.Now(), t0);
  s.WaitMs(250);
  EXPECT_EQ(bios.m.Now() - t0, pc::MsToCycles(250));
}

// StartTicks is not called, so no tick ever ends the count. Calibration has to stop at the largest
// 16-bit value instead of looping forever.
TEST_F(ScreenTest, DelayCalibrationWithoutATimerSaturates) {
  Start();
  EXPECT_EQ(s.state.LoopsPerMs, 0xFFFF);
}

}  // namespace
}  // namespace screen::testing
