// The screen unit run on each configured PC: its detection (adapter,
// monitor, rows, Hercules card, ROM signatures, snow) and its direct use of
// the CRT controller, mode control, fonts and speaker — what the programs
// will find on the machine the front end and the tests give them.
#include <gtest/gtest.h>

#include <string>

#include "pc/core/routine_arena.h"
#include "pc/devices/speaker.h"
#include "pc/devices/video_card.h"
#include "pc/tests/devices_guest.h"
#include "screen/screen.h"

namespace pc {
namespace {

using screen::AdapterType;
using screen::HerculesKind;

// One configured machine and what detection must find on it: adapter, rows, set_mode and rom set
// the PC up, and the fields from active on are the expected ScreenState.
struct DetectCase {
  const char* name;
  Adapter adapter;
  int rows;
  uint8_t set_mode;  // INT 10h 00h before detecting (FFh: the boot mode)
  RomId rom;
  AdapterType active, best;
  int want_rows;
  bool font8x8;
  HerculesKind hercules;
  bool avoid_snow;
};
// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of DetectCase;
// failures then show the case's name instead of its raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class VideoDetectTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(VideoDetectTest, ScreenUnitFindsTheConfiguredAdapter) {
  const DetectCase& c = GetParam();
  PcConfig cfg;
  cfg.adapter = c.adapter;
  cfg.rows = c.rows;
  cfg.rom = c.rom;
  Pc pc(cfg);
  screen::ScreenState st;
  testing::RunGuest(pc, [&](Machine& m) {
    if (c.set_mode != 0xFF) testing::Call(m, 0x10, c.set_mode);
    RoutineArena arena(m, FarPtr{0x3000, 0x0000}, 64, "test program");
    screen::Screen s(m, arena);
    s.StartScreen();
    // Copied out here, since the screen unit is gone by the time the checks run after the guest.
    st = s.state;
    s.ExitScreen();
  });
  EXPECT_EQ(st.ActiveAdapter, c.active);
  EXPECT_EQ(st.BestAdapter, c.best);
  EXPECT_EQ(st.Rows, c.want_rows);
  EXPECT_EQ(st.LastRowIndex, c.want_rows - 1);
  EXPECT_EQ((st.ModeWord & screen::kFont8x8Flag) != 0, c.font8x8);
  EXPECT_EQ(st.HerculesCard, c.hercules);
  EXPECT_EQ(st.AvoidSnow, c.avoid_snow);
  EXPECT_EQ(st.CompaqOrZenithRom, c.rom != RomId::None);
  EXPECT_TRUE(st.WriteDirect);
  // The low byte of ModeWord is the video mode. Mode 7 is monochrome text at B000h, even on a VGA;
  // the other modes used here have their text at B800h.
  EXPECT_EQ(st.ScreenSegment, (st.ModeWord & 0xFF) == 7 ? 0xB000 : 0xB800);
}

using enum AdapterType;
using enum HerculesKind;
constexpr uint8_t kBoot = 0xFF;

// Machines that differ in one setting carry the rules. Snow is avoided on a plain CGA but not with
// a Compaq or Zenith ROM. The 8x8 flag is set for 43 rows on an EGA and 50 on a VGA, but not for
// 43 on a VGA. Active and best adapter differ only on the CGA machines, where best is Mda. The
// names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Machines, VideoDetectTest,
    ::testing::Values(
        DetectCase{"Mda", Adapter::Mda, 25, kBoot, RomId::None, Mda, Mda, 25, false, NoHercules, false},
        DetectCase{"Hgc", Adapter::Hgc, 25, kBoot, RomId::None, Mda, Mda, 25, false, Hgc, false},
        DetectCase{"HgcPlus", Adapter::HgcPlus, 25, kBoot, RomId::None, Mda, Mda, 25, false, HgcPlus, false},
        DetectCase{"InColor", Adapter::InColor, 25, kBoot, RomId::None, Mda, Mda, 25, false, InColorCard, false},
        DetectCase{"Cga", Adapter::Cga, 25, kBoot, RomId::None, Cga, Mda, 25, false, NoHercules, true},
        DetectCase{"CgaCompaq", Adapter::Cga, 25, kBoot, RomId::Compaq, Cga, Mda, 25, false, NoHercules, false},
        DetectCase{"CgaZenith", Adapter::Cga, 25, kBoot, RomId::Zenith, Cga, Mda, 25, false, NoHercules, false},
        DetectCase{"Mcga", Adapter::Mcga, 25, kBoot, RomId::None, Mcga, Mcga, 25, false, NoHercules, false},
        DetectCase{"Ega", Adapter::Ega, 25, kBoot, RomId::None, Ega, Ega, 25, false, NoHercules, false},
        DetectCase{"Ega43", Adapter::Ega, 43, kBoot, RomId::None, Ega, Ega, 43, true, NoHercules, false},
        DetectCase{"EgaMonoMode7", Adapter::EgaMono, 25, kBoot, RomId::None, Ega, Ega, 25, false, NoHercules, false},
        DetectCase{"EgaMono43", Adapter::EgaMono, 43, kBoot, RomId::None, Ega, Ega, 43, true, NoHercules, false},
        DetectCase{"Vga", Adapter::Vga, 25, kBoot, RomId::None, Vga, Vga, 25, false, NoHercules, false},
        DetectCase{"Vga43KeepsTheFlagClear", Adapter::Vga, 43, kBoot, RomId::None, Vga, Vga, 43, false, NoHercules, false},
        DetectCase{"Vga50", Adapter::Vga, 50, kBoot, RomId::None, Vga, Vga, 50, true, NoHercules, false},
        DetectCase{"VgaInMode7", Adapter::Vga, 25, 0x07, RomId::None, Vga, Vga, 25, false, NoHercules, false},
        DetectCase{"Vga40Columns", Adapter::Vga, 25, 0x01, RomId::None, Vga, Vga, 25, false, NoHercules, false}),
    [](const ::testing::TestParamInfo<DetectCase>& i) { return std::string(i.param.name); });


// Runs `body` with a started screen unit on a PC with `adapter`.
void WithScreen(Pc& pc, const std::function<void(Machine&, screen::Screen&)>& body,
                const std::function<void(Machine&)>& before = {}) {
  // `before` runs ahead of StartScreen, to leave the hardware in a chosen state. A failed ASSERT
  // in `body` returns from that lambda alone, so ExitScreen still runs. What a test reads from the
  // PC afterwards is the state left by the exit.
  testing::RunGuest(pc, [&](Machine& m) {
    if (before) before(m);
    RoutineArena arena(m, FarPtr{0x3000, 0x0000}, 64, "test program");
    screen::Screen s(m, arena);
    s.StartScreen();
    body(m, s);
    s.ExitScreen();
  });
}

PcConfig On(Adapter a) {
  PcConfig cfg;
  cfg.adapter = a;
  return cfg;
}

TEST(ScreenOnPcTest, DirectCursorWritesReachTheCrtController) {
  Pc pc(On(Adapter::Cga));
  DisplayView moved, shaped;
  WithScreen(pc, [&](Machine&, screen::Screen& s) {
    ASSERT_TRUE(s.state.WriteDirect);
    s.CursorToAbs(35, 13);
    moved = pc.Find<VideoCard>()->View();
    s.HalfCursor();
    shaped = pc.Find<VideoCard>()->View();
    s.HideCursor();
  });
  // Columns and rows count from 1, so column 35 of row 13 is cell 12 * 80 + 34 = 994.
  EXPECT_EQ(moved.cursor, 12 * 80 + 34);
  EXPECT_EQ(shaped.cursor_start, 5);
  EXPECT_EQ(shaped.cursor_end, 7);
  EXPECT_TRUE(pc.Find<VideoCard>()->View().cursor_hidden);
}

TEST(ScreenOnPcTest, SnowAvoidingWritesWaitForRetracesAndLandInVideoMemory) {
  Pc pc(On(Adapter::Cga));
  Cycles took = 0;
  WithScreen(pc, [&](Machine& m, screen::Screen& s) {
    ASSERT_TRUE(s.state.AvoidSnow);
    const Cycles start = m.Now();
    s.WriteAt("Hello", 2, 3, 0x1E);
    took = m.Now() - start;
  });
  // A cell is a word with the attribute in the high byte: 1Eh over 48h, 'H'. Row 2, column 3 is
  // cell 80 + 2, at byte offset 164.
  EXPECT_EQ(pc.mem().Read16(FarPtr{0xB800, (80 + 2) * 2}), 0x1E48);
  EXPECT_EQ(pc.mem().Read16(FarPtr{0xB800, (80 + 6) * 2}), 0x1E6F);
  EXPECT_LT(took, 6u * 76u + 20000u);  // at most a line per cell, or one vertical retrace
}

TEST(ScreenOnPcTest, BlinkModeReachesTheCardOnEveryAdapterKind) {
  for (Adapter a : {Adapter::Mda, Adapter::Cga, Adapter::Mcga, Adapter::Ega, Adapter::Vga}) {
    Pc pc(On(a));
    // Both start as the opposite of the expected value, so a body that never ran would fail the
    // test.
    bool off = true, on = false;
    WithScreen(pc, [&](Machine&, screen::Screen& s) {
      s.SetBlinkMode(false);
      off = pc.Find<VideoCard>()->View().blink;
      s.SetBlinkMode(true);
      on = pc.Find<VideoCard>()->View().blink;
    });
    EXPECT_FALSE(off) << int(a);
    EXPECT_TRUE(on) << int(a);
  }
}

TEST(ScreenOnPcTest, EightByEightFontSwitchesRowsOnEgaAndVga) {
  // Glyphs 8 lines high give 350 / 8 = 43 rows on an EGA and 400 / 8 = 50 on a VGA.
  for (auto [a, rows] : {std::pair{Adapter::Ega, 43}, std::pair{Adapter::Vga, 50}}) {
    Pc pc(On(a));
    int with_font = 0, without = 0;
    bool flag = false;
    WithScreen(pc, [&](Machine&, screen::Screen& s) {
      s.Use8x8Font(true);
      with_font = pc.Find<VideoCard>()->View().rows;
      flag = s.Has8x8Font();
      s.Use8x8Font(false);
      without = pc.Find<VideoCard>()->View().rows;
    });
    EXPECT_EQ(with_font, rows) << int(a);
    EXPECT_TRUE(flag) << int(a);
    EXPECT_EQ(without, 25) << int(a);
  }
}

TEST(ScreenOnPcTest, TonesOfTheScreenUnitAreRecorded) {
  Pc pc(On(Adapter::Vga));
  WithScreen(pc, [&](Machine& m, screen::Screen& s) {
    s.StartTone(18);  // too low: ignored
    s.StartTone(1000);
    m.SleepMs(100);
    s.StopTone();
  });
  const auto& tones = pc.Find<Speaker>()->tones();
  ASSERT_EQ(tones.size(), 1u);
  // The divisor is the timer clock over the pitch: 1193180 / 1000 gives 1193. For 18 Hz it would
  // be 66287, which does not fit the timer's 16 bits.
  EXPECT_EQ(tones[0].divisor, 1193u);
  EXPECT_NEAR(tones[0].DurationMs(), 100.0, 0.5);
}

TEST(ScreenOnPcTest, InColorModeRegister) {
  Pc pc(On(Adapter::InColor));
  uint8_t at_start = 0xFF;
  WithScreen(
      pc,
      [&](Machine&, screen::Screen& s) {
        at_start = pc.Find<VideoCard>()->crtc().reg(0x17);
        s.SetInColorMode(false);
      },
      [](Machine& m) { m.OutWord(0x3B4, 0x2017); });
  // The word write put index 17h in port 3B4h and the value 20h in 3B5h before the screen unit
  // started, so the 0 seen here is StartScreen's doing. The 20h below is read after
  // SetInColorMode(false) and ExitScreen.
  EXPECT_EQ(at_start, 0x00);
  EXPECT_EQ(pc.Find<VideoCard>()->crtc().reg(0x17), 0x20);
}

}  // namespace
}  // namespace pc
