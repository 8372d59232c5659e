// The screen unit's own detection (adapter, monitor, rows, Hercules card,
// ROM signatures, snow) run on each configured PC: what the programs will
// find on the machine the front end and the tests give them.
#include <gtest/gtest.h>

#include <string>

#include "pc/core/routine_arena.h"
#include "pc/tests/devices_guest.h"
#include "screen/screen.h"

namespace pc {
namespace {

using screen::AdapterType;
using screen::HerculesKind;

// One PC configuration and what detection must report for it: adapter, rows and rom build the
// machine, set_mode changes its video mode before detection, and the fields from active on are the
// expected results.
struct DetectCase {
  const char* name;
  Adapter adapter;
  int rows;
  uint8_t set_mode;  // INT 10h 00h before detecting (FFh: the boot mode)
  RomId rom;
  // The two differ only in the CGA cases, where Cga is active but the best is Mda; in every other
  // case they are equal.
  AdapterType active, best;
  int want_rows;
  // Does not simply follow from having more than 25 rows: it is set for 43 rows on an EGA and 50
  // on a VGA, but clear for 43 on a VGA.
  bool font8x8;
  HerculesKind hercules;
  // True only for the CGA without a Compaq or Zenith ROM.
  bool avoid_snow;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the bytes of the struct.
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
    // Has to come before StartScreen, so that detection meets the new mode.
    if (c.set_mode != 0xFF) testing::Call(m, 0x10, c.set_mode);
    RoutineArena arena(m, FarPtr{0x3000, 0x0000}, 64, "test program");
    screen::Screen s(m, arena);
    s.StartScreen();
    // Copied before ExitScreen, so that the checks after the guest run see the state as it was
    // while the screen was started.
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
  // Has no column of its own in the table: either ROM signature must set it.
  EXPECT_EQ(st.CompaqOrZenithRom, c.rom != RomId::None);
  EXPECT_TRUE(st.WriteDirect);
  // Only the low byte of ModeWord is compared with mode 7, whose monochrome text memory lies at
  // B000h; colour text lies at B800h.
  EXPECT_EQ(st.ScreenSegment, (st.ModeWord & 0xFF) == 7 ? 0xB000 : 0xB800);
}

using enum AdapterType;
using enum HerculesKind;
constexpr uint8_t kBoot = 0xFF;

// Adapter values stay qualified because AdapterType, imported above, has enumerators of the same
// names. The case names become test names, so they must be unique and hold only letters, digits
// and underscores.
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

}  // namespace
}  // namespace pc
