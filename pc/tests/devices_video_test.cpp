// The display adapter's ports as detection and snow-avoiding code polls
// them, the ROM bytes and the power-on vector table.
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/rom_map.h"
#include "pc/devices/video_card.h"
#include "pc/tests/devices_guest.h"

namespace pc {
namespace {

using testing::Call;
using testing::RunGuest;

// Builds a machine with a chosen adapter or ROM and checks what a guest program would find in it.
// The lambda given to RunGuest plays the guest and stores what it reads in captured locals; the
// expectations follow once it has returned, some of them looking straight into memory, the vectors
// or the VideoCard. Times are taken from the machine's own clock, not the host's.
PcConfig Config(Adapter a) {
  PcConfig c;
  c.adapter = a;
  return c;
}

// Polls `port` until (value & mask) == want; returns the time it took.
Cycles WaitFor(Machine& m, uint16_t port, uint8_t mask, bool want) {
  const Cycles start = m.Now();
  // Nothing in the loop moves the clock except the port read itself, and the time returned
  // includes the read that saw the match. The bound keeps a stuck bit from hanging the test.
  for (int i = 0; i < 100000; ++i)
    if (((m.In(port) & mask) != 0) == want) return m.Now() - start;
  ADD_FAILURE() << "port " << std::hex << port << " never changed";
  return 0;
}

TEST(VideoStatusTest, ColourStatusShowsHorizontalAndVerticalRetraceInTime) {
  Pc pc(Config(Adapter::Cga));
  Cycles frame = 0, to_hretrace = 0;
  RunGuest(pc, [&](Machine& m) {
    // Snow avoidance: let a running retrace pass, then wait for a fresh one.
    WaitFor(m, 0x3DA, 0x08, false);
    WaitFor(m, 0x3DA, 0x01, false);
    to_hretrace = WaitFor(m, 0x3DA, 0x01, true);
    // One frame from the start of one vertical retrace to the next.
    WaitFor(m, 0x3DA, 0x08, true);
    // Bit 3 has just come on: the time until it goes off plus the time until it is on again makes
    // one whole period, with no gap between the two waits.
    frame = WaitFor(m, 0x3DA, 0x08, false);
    frame += WaitFor(m, 0x3DA, 0x08, true);
  });
  EXPECT_LT(to_hretrace, 80u);  // within one scan line
  EXPECT_NEAR(double(kTimerHz) / double(frame), 60.0, 1.0);
}

struct HerculesCase {
  const char* name;
  Adapter adapter;
  bool bit7_toggles;
  uint8_t id_bits;  // bits 4-6 of 3BAh
};
void PrintTo(const HerculesCase& c, std::ostream* os) { *os << c.name; }

class HerculesIdTest : public ::testing::TestWithParam<HerculesCase> {};

TEST_P(HerculesIdTest, VerticalSyncBitAndIdentification) {
  const HerculesCase& c = GetParam();
  Pc pc(Config(c.adapter));
  bool toggled = false;
  uint8_t id = 0;
  RunGuest(pc, [&](Machine& m) {
    const uint8_t first = m.In(0x3BA) & 0x80;
    // Stops at the first change from the first sample; a card whose bit 7 stays put runs through
    // all 32768 reads.
    for (int i = 0; i < 32768 && !toggled; ++i) toggled = (m.In(0x3BA) & 0x80) != first;
    id = m.In(0x3BA) & 0x70;
  });
  EXPECT_EQ(toggled, c.bit7_toggles);
  // The Mda case expects no toggling, so its id_bits are not compared.
  if (c.bit7_toggles) {
    EXPECT_EQ(id, c.id_bits);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, HerculesIdTest,
    ::testing::Values(HerculesCase{"Mda", Adapter::Mda, false, 0},
                      HerculesCase{"Hgc", Adapter::Hgc, true, 0x00},
                      HerculesCase{"HgcPlus", Adapter::HgcPlus, true, 0x10},
                      HerculesCase{"InColor", Adapter::InColor, true, 0x50}),
    [](const ::testing::TestParamInfo<HerculesCase>& i) { return std::string(i.param.name); });

TEST(VideoPortsTest, OnlyTheLivePortBlockAnswers) {
  Pc mda(Config(Adapter::Mda));
  Pc vga(Config(Adapter::Vga));
  uint8_t mda_colour_status = 0, vga_mono_crtc = 0, vga_colour_status = 0, vga_mono_status_idle = 0;
  RunGuest(mda, [&](Machine& m) { mda_colour_status = m.In(0x3DA); });
  RunGuest(vga, [&](Machine& m) {
    vga_mono_status_idle = m.In(0x3BA);  // colour mode: the 3Bxh block is off
    // AH=00h with AL=07h sets monochrome text mode, which moves the VGA's registers from 3Dxh to
    // 3Bxh. The read above has to come before it, the accesses below after it.
    Call(m, 0x10, 0x0007);
    m.Out(0x3B4, 0x0A);
    vga_mono_crtc = m.In(0x3B5);
    vga_colour_status = m.In(0x3DA);
  });
  EXPECT_EQ(mda_colour_status, 0xFF);
  EXPECT_EQ(vga_mono_status_idle, 0xFF);
  EXPECT_EQ(vga_mono_crtc, 0x0B);  // the monochrome cursor start line
  EXPECT_EQ(vga_colour_status, 0xFF);
  EXPECT_EQ(vga.Find<VideoCard>()->crtc_port(), 0x3B4);
  EXPECT_EQ(vga.Find<VideoCard>()->View().segment, 0xB000);
}

TEST(VideoPortsTest, InColorExtraRegisterTakesAWordWrite) {
  Pc pc(Config(Adapter::InColor));
  // The low byte goes to the index port 3B4h and the high byte to the data port 3B5h.
  RunGuest(pc, [&](Machine& m) { m.OutWord(0x3B4, 0x2017); });  // register 17h := 20h
  EXPECT_EQ(pc.Find<VideoCard>()->crtc().reg(0x17), 0x20);
}

struct RomCase {
  const char* name;
  RomId rom;
  std::string at_ffea;
  std::string at_b000;
};
void PrintTo(const RomCase& c, std::ostream* os) { *os << c.name; }

class RomBytesTest : public ::testing::TestWithParam<RomCase> {};

TEST_P(RomBytesTest, SignaturesWhereProgramsLook) {
  PcConfig cfg;
  cfg.rom = GetParam().rom;
  Pc pc(cfg);
  RunGuest(pc, [](Machine&) {});
  auto text = [&](uint16_t off) {
    std::string s;
    for (int i = 0; i < 6; ++i) s += char(pc.mem().Read8(FarPtr{0xF000, uint16_t(off + i)}));
    return s;
  };
  // Both sides are reduced to yes or no, so a ROM without the signature may hold other bytes here.
  // The Compaq case thus also checks that Zenith is absent at B000h.
  EXPECT_EQ(text(0xFFEA) == "COMPAQ", GetParam().at_ffea == "COMPAQ");
  EXPECT_EQ(text(0xB000) == "Zenith", GetParam().at_b000 == "Zenith");
  EXPECT_EQ(pc.mem().Read8(FarPtr{0xF000, 0xFFFE}), 0xFC);
}

INSTANTIATE_TEST_SUITE_P(Roms, RomBytesTest,
                         ::testing::Values(RomCase{"None", RomId::None, "", ""},
                                           RomCase{"Compaq", RomId::Compaq, "COMPAQ", ""},
                                           RomCase{"Zenith", RomId::Zenith, "", "Zenith"}),
                         [](const ::testing::TestParamInfo<RomCase>& i) { return std::string(i.param.name); });

TEST(VectorTableTest, UninstalledVectorsPointAtTheIretByteAndCallsReturn) {
  PcConfig bare;  // no mouse or expanded-memory driver on 33h and 67h
  bare.mouse = false;
  bare.ems = false;
  Pc pc(bare);
  Regs r;
  // Nothing is installed on 60h, so the call lands on the IRET byte and AX has to come back as it
  // went in.
  RunGuest(pc, [&](Machine& m) { r = Call(m, 0x60, 0x1234); });
  const FarPtr iret{rom::kSegment, rom::kIretByte};
  for (uint8_t n : std::initializer_list<uint8_t>{0x00, 0x1C, 0x1D, 0x33, 0x60, 0x67, 0xFF}) EXPECT_EQ(pc.machine().Vector(n), iret) << int(n);
  for (uint8_t n : std::initializer_list<uint8_t>{0x05, 0x08, 0x10, 0x11, 0x12, 0x13, 0x1A}) EXPECT_NE(pc.machine().Vector(n), iret) << int(n);
  EXPECT_EQ(pc.mem().Read8(iret), 0xCF);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(pc.machine().state(), GuestState::Off);
}

}  // namespace
}  // namespace pc
