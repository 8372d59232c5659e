// Mode changes, the 8x8 font and the blink/intensity switch.
#include "pc/abi/bda.h"
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

// The ports are attached before Start(), so writes made during set-up land in the log too, and a
// test clears it before checking. Both ports share one log, where the port number tells them
// apart.
struct ModesTest : ScreenTest {
  PortLog mode_control;
  ModesTest() {
    bios.m.ports().Attach(0x3B8, 0x3B8, &mode_control);
    bios.m.ports().Attach(0x3D8, 0x3D8, &mode_control);
    Start();
  }
  uint8_t EgaInfo() { return mem().Read8(pc::bda::At(pc::bda::kEgaInfo)); }
};

TEST_F(ModesTest, SetBlinkModeUsesThePortTheBiosOrNothingByAdapter) {
  using enum AdapterType;
  // Each row gives the one route expected for an adapter and mode: a port write, a BIOS call or
  // neither. In the two Mda rows the values 0x29 and 0x09 differ only in bit 5, the blink bit.
  struct Case {
    AdapterType adapter;
    uint16_t mode;
    bool blink;
    int port;          // -1: no port write
    uint8_t value;
    bool bios_call;
  } cases[] = {
      {Mda, 7, true, 0x3B8, 0x29, false},   {Mda, 7, false, 0x3B8, 0x09, false},
      {Cga, 3, true, 0x3D8, 0x29, false},   {Cga, 0, false, 0x3D8, 0x0C, false},
      {Cga, 1, true, 0x3D8, 0x28, false},   {Cga, 4, true, -1, 0, false},
      {Cga, 0x0103, true, -1, 0, false},    {Vga, 3, false, -1, 0, true},
      {Ega, 3, true, -1, 0, true},          {Mcga, 3, true, -1, 0, true},
      {Pga, 3, true, -1, 0, false},
  };
  for (const Case& c : cases) {
    mode_control.writes.clear();
    bios.video_calls.clear();
    s.state.ActiveAdapter = c.adapter;
    s.state.ModeWord = c.mode;
    s.SetBlinkMode(c.blink);
    // Names the adapter and mode in a failure, since all rows run through the same checks.
    const std::string name = std::to_string(int(c.adapter)) + "/" + std::to_string(c.mode);
    if (c.port < 0) {
      EXPECT_TRUE(mode_control.writes.empty()) << name;
    } else {
      ASSERT_EQ(mode_control.writes.size(), 1u) << name;
      EXPECT_EQ(mode_control.writes[0], (std::pair<uint16_t, uint8_t>{uint16_t(c.port), c.value})) << name;
    }
    EXPECT_EQ(bios.video_calls.size(), c.bios_call ? 1u : 0u) << name;
    if (c.bios_call) {
      EXPECT_EQ(bios.video_calls[0], 0x1003) << name;
    }
  }
}

TEST_F(ModesTest, SetScreenModeWithTheFontFlagLoadsTheFontAndResetsTheWindow) {
  // The fake BIOS does not write this byte, so the changes to bit 0 checked below come from the
  // unit.
  mem().Write8(pc::bda::At(pc::bda::kEgaInfo), 0x61);  // a font loaded before
  // A window smaller than the screen, so that the edges 79 and 49 below prove the reset.
  s.SetWindow(5, 5, 20, 10);
  bios.video_calls.clear();
  s.SetScreenMode(0x0103);
  // Mode set, font load, cursor shape, print-screen routine; the queries between left out.
  std::vector<uint16_t> changes;
  for (uint16_t ax : bios.video_calls)
    if (ax != 0x1A00 && ax != 0x0F00 && ax != 0x0300 && ax != 0x0800 && ax != 0x1200) changes.push_back(ax);
  // The BIOS gets mode 3 without the font flag; the 8x8 font follows as a load of its own, and the
  // cursor shape comes last.
  const std::vector<uint16_t> want = {0x0003, 0x1112, 0x0100};
  EXPECT_EQ(changes, want);
  // The log holds AX alone, so calls of 1200h look alike whatever BL asks for. They are left out
  // of the list above and counted here.
  EXPECT_EQ(std::count(bios.video_calls.begin(), bios.video_calls.end(), 0x1200), 1);
  EXPECT_EQ(s.CursorShape(), 0x0507);
  EXPECT_EQ(EgaInfo() & 1, 1);
  // The fake reports display code 8 by default, for which an 8x8 load stores 49 as rows minus one.
  EXPECT_EQ(s.state.Rows, 50);
  EXPECT_TRUE(s.state.ModeWord & kFont8x8Flag);
  EXPECT_TRUE(s.Has8x8Font());
  EXPECT_EQ(s.state.WinRight, 79);
  EXPECT_EQ(s.state.WinBottom, 49);

  s.SetScreenMode(3);  // the plain form: no font load, bit 0 cleared first
  EXPECT_EQ(EgaInfo() & 1, 0);
  EXPECT_EQ(s.state.Rows, 25);
  // Loading the normal font stores 24 as rows minus one, so the count stays at 25.
  s.Use8x8Font(false);
  EXPECT_EQ(s.state.Rows, 25);
  EXPECT_EQ(s.CursorShape(), 0x0607);
  EXPECT_FALSE(s.Has8x8Font());
}

TEST_F(ModesTest, Use8x8FontPicksTheNormalFontByAdapterAndSkipsLesserCards) {
  struct Case {
    uint8_t active_code;  // display combination code
    bool ega_info;
    uint16_t normal_font;  // AX of the font load when turning the 8x8 font off; 0: none
  } cases[] = {{8, true, 0x1114}, {4, true, 0x1111}, {0x0C, false, 0}, {2, false, 0}, {0, true, 0x1111}};
  for (const Case& c : cases) {
    bios.active_code = c.active_code;
    // Code 0 stands for a BIOS without the display combination call, which leaves only the EGA
    // query to go by; that row expects the same font as code 4.
    bios.display_combination = c.active_code != 0;
    bios.ega_info = c.ega_info;
    bios.video_calls.clear();
    s.Use8x8Font(false);
    const bool loaded = std::find(bios.video_calls.begin(), bios.video_calls.end(), c.normal_font) !=
                        bios.video_calls.end();
    if (c.normal_font) {
      EXPECT_TRUE(loaded) << int(c.active_code);
    } else {
      // Where no font is due, no call of function 11h may appear at all, whatever its AL.
      EXPECT_TRUE(std::none_of(bios.video_calls.begin(), bios.video_calls.end(),
                               [](uint16_t ax) { return (ax >> 8) == 0x11; }))
          << int(c.active_code);
    }
  }
}

TEST_F(ModesTest, SetActivePageFollowsTheBiosToTheNewPage) {
  s.SetActivePage(2);
  EXPECT_EQ(s.state.Page, 2);
  // The fake puts page 2 at byte 0x2000 of video memory, which is 0x200 paragraphs past 0xB800.
  EXPECT_EQ(s.state.ScreenSegment, 0xBA00);
  EXPECT_EQ(s.CurrentVideoMode(), 3);
}

}  // namespace
}  // namespace screen::testing
