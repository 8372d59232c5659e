// The harness as tests use it: the screen read back from video memory and
// the BIOS data area, typing that fails as a whole, and reproducible runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc/abi/bda.h"
#include "pc/harness/guests.h"
#include "pc/harness/harness.h"

namespace pc {
namespace {

// Everything but the adapter keeps its default.
PcConfig WithAdapter(Adapter a) {
  PcConfig c;
  c.adapter = a;
  return c;
}

// Puts the BIOS data area into a text mode as the video BIOS would.
void SetTextMode(Memory& mem, uint8_t mode, uint16_t columns, uint8_t rows_minus_1) {
  mem.Write8(bda::At(bda::kVideoMode), mode);
  mem.Write16(bda::At(bda::kColumns), columns);
  mem.Write8(bda::At(bda::kRowsMinus1), rows_minus_1);
  // Page 0 starts at offset 0. Both page values are reset together, because the harness reads the
  // active page from its start offset. Video memory and the cursor are left alone, so a test that
  // reads them sets them itself.
  mem.Write16(bda::At(bda::kPageStart), 0);
  mem.Write8(bda::At(bda::kActivePage), 0);
}

// A cell is two bytes, character first and attribute second, so `at` moves on by 2 for each
// character.
void Put(Memory& mem, FarPtr at, std::initializer_list<uint8_t> chars, uint8_t attr) {
  for (uint8_t ch : chars) {
    mem.Write8(at, ch);
    mem.Write8(at.Plus(1), attr);
    at = at.Plus(2);
  }
}

TEST(HarnessScreenTest, ReadsTextAttributesAndCursorOfTheActivePage) {
  Harness h;
  h.Boot(IdleGuest());
  Memory& mem = h.mem();
  SetTextMode(mem, 3, 80, 24);
  // Clears the 4000 bytes of an 80 by 25 page. Cells holding 00h read back as blanks, which the
  // text checks below count on.
  mem.Fill(FarPtr{0xB800, 0}, 80 * 25 * 2, 0);
  Put(mem, FarPtr{0xB800, 0}, {'H', 'i', 0x01, 0xC4}, 0x1F);
  // 80 * 2 * 24 + 158 = 3998, the last cell of the 4000-byte page: row 24, column 79.
  Put(mem, FarPtr{0xB800, 80 * 2 * 24 + 158}, {'!'}, 0x70);
  // The row is in the high byte and the column in the low byte: row 2, column 5.
  mem.Write16(bda::At(bda::kCursorPos), 0x0205);
  mem.Write16(bda::At(bda::kCursorShape), 0x0607);
  EXPECT_EQ(h.Columns(), 80);
  EXPECT_EQ(h.Rows(), 25);
  EXPECT_EQ(h.Row(0).substr(0, 8), "Hi\u263A\u2500");  // code page 437 glyphs
  // The size is in bytes of UTF-8, not columns: two ASCII letters, two glyphs of three bytes each
  // and 76 blanks make 84 bytes for 80 columns.
  EXPECT_EQ(h.Row(0).size(), 2u + 3 + 3 + 76);          // full width
  // Text drops the blanks that end a row but keeps those before a character: 24 line ends lead to
  // the last row, where 79 spaces stand before the "!".
  EXPECT_EQ(h.Text(), "Hi\u263A\u2500" + std::string(24, '\n') + std::string(79, ' ') + "!");
  EXPECT_EQ(h.Attribute(0, 1), 0x1F);
  EXPECT_EQ(h.Attributes(24)[79], 0x70);
  // Char gives the code stored in video memory, where Row gives its glyph.
  EXPECT_EQ(h.Char(0, 3), 0xC4);
  EXPECT_EQ(h.Cursor(), (CursorState{2, 5, 6, 7, true}));

  // Page 1: its own start offset and cursor word; a hidden shape.
  mem.Write8(bda::At(bda::kActivePage), 1);
  mem.Write16(bda::At(bda::kPageStart), 0x1000);
  // Each page has a cursor word of its own, two bytes apart, so +2 is page 1. 0x0A00 is row 10,
  // column 0.
  mem.Write16(bda::At(bda::kCursorPos + 2), 0x0A00);
  // Bit 5 of the start line hides the cursor. The start line is still reported as stored, 0x20,
  // next to visible = false.
  mem.Write16(bda::At(bda::kCursorShape), 0x2000);
  Put(mem, FarPtr{0xB800, 0x1000}, {'P'}, 0x07);
  EXPECT_EQ(h.Row(0).substr(0, 1), "P");
  EXPECT_EQ(h.Cursor(), (CursorState{10, 0, 0x20, 0, false}));
}

struct GeometryCase {
  Adapter adapter;
  uint8_t mode;
  uint16_t columns;
  uint8_t rows_minus_1;
  uint16_t segment;
  // The expected height, given apart from rows_minus_1 because it is not that value plus one on
  // each adapter.
  int rows;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
  *os << "adapter" << int(c.adapter) << "_mode" << int(c.mode) << "_rows" << c.rows;
}

class HarnessGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(HarnessGeometry, FollowsTheModeAndTheAdapter) {
  const GeometryCase& c = GetParam();
  Harness h(WithAdapter(c.adapter));
  h.Boot(IdleGuest());
  // Written after Boot, so Geometry has to work from the data area as it stands at the call.
  SetTextMode(h.mem(), c.mode, c.columns, c.rows_minus_1);
  const ScreenGeometry g = h.Geometry();
  EXPECT_EQ(g.segment, c.segment);
  EXPECT_EQ(g.columns, c.columns);
  EXPECT_EQ(g.rows, c.rows);
}

// The VGA and EGA rows take their height from the row byte: 49 gives 50 and 42 gives 43. The MDA
// row holds 49 and the CGA row 0, yet both must give 25. Mode 7 puts the screen at segment B000h,
// the other modes here at B800h.
INSTANTIATE_TEST_SUITE_P(
    Adapters, HarnessGeometry,
    testing::Values(GeometryCase{Adapter::Vga, 3, 80, 49, 0xB800, 50},
                    GeometryCase{Adapter::Ega, 3, 80, 42, 0xB800, 43},
                    GeometryCase{Adapter::EgaMono, 7, 80, 24, 0xB000, 25},
                    GeometryCase{Adapter::Mda, 7, 80, 49, 0xB000, 25},  // no row byte on an MDA
                    GeometryCase{Adapter::Cga, 1, 40, 0, 0xB800, 25}));

// The harness and the video BIOS agree on where the screen is.
struct BiosScreenCase {
  Adapter adapter;
  // The height asked of the machine; the next field is the height the harness must find after the
  // BIOS has set the mode.
  int rows_config;
  int rows;
};

void PrintTo(const BiosScreenCase& c, std::ostream* os) {
  *os << "adapter" << int(c.adapter) << "_rows" << c.rows;
}

class HarnessOnTheVideoBios : public testing::TestWithParam<BiosScreenCase> {};

TEST_P(HarnessOnTheVideoBios, ReadsWhatTeletypeOutputWrote) {
  PcConfig cfg = WithAdapter(GetParam().adapter);
  cfg.rows = GetParam().rows_config;
  Harness h(cfg);
  h.Boot([](Machine& m) {
    Regs r = GuestRegs();
    Machine::Context c(m, r);
    for (char ch : std::string("Hi\r\nthere")) {
      // Each call gets a fresh copy, so registers changed by the BIOS do not carry over into the
      // next one.
      Regs q = r;
      // Function 0Eh is teletype output, with the character in AL. The cast to uint8_t keeps a
      // negative char from spreading into AH.
      q.ax = uint16_t(0x0E00 | uint8_t(ch));
      m.Int(0x10, q);
    }
    // A guest that returns switches the machine off, so this one waits for good.
    for (;;) m.WaitForEvent();
  });
  EXPECT_EQ(h.Rows(), GetParam().rows);
  // Carriage return and line feed put "there" at the start of row 1. The ninth character is the
  // line end after it.
  EXPECT_EQ(h.Text().substr(0, 9), "Hi\nthere\n");
  EXPECT_EQ(h.Attribute(1, 0), 0x07);
  const CursorState cur = h.Cursor();
  EXPECT_EQ(cur.row, 1);
  EXPECT_EQ(cur.column, 5);
  EXPECT_TRUE(cur.visible);
}

INSTANTIATE_TEST_SUITE_P(Adapters, HarnessOnTheVideoBios,
                         testing::Values(BiosScreenCase{Adapter::Vga, 50, 50},
                                         BiosScreenCase{Adapter::Mda, 25, 25},
                                         BiosScreenCase{Adapter::Cga, 25, 25}));

TEST(HarnessTest, UnknownKeyNameTypesNothing) {
  Harness h;
  h.Boot(IdleGuest());
  EXPECT_FALSE(h.Type("ab<Enter><Frobnicate>c"));
  // a and b are positions 1 and 2, <Enter> takes 3 to 9, so the bad name opens at 10.
  EXPECT_EQ(h.error(), "unknown key name \"Frobnicate\" at position 10");
  // Gives any key queued by mistake time to reach the buffer before it is found empty.
  h.AdvanceTime(1000);
  EXPECT_TRUE(h.BufferedKeys().empty());
}

TEST(HarnessTest, WaitLetsTimePassAndTypingAfterPowerOffFails) {
  Harness h;
  h.Boot(IdleGuest());
  const Cycles start = h.machine().Now();
  ASSERT_TRUE(h.Type("a<wait 500>b"));
  // At least 500 ms, not exactly: typing the keys may take time of its own.
  EXPECT_GE(h.machine().Now() - start, MsToCycles(500));
  // A buffered key has its scan code in the high byte and its character in the low byte: 1Eh and
  // 61h for a.
  EXPECT_EQ(h.BufferedKeys(), (std::vector<KeyCode>{0x1E61, 0x3062}));
  h.PowerOff();
  EXPECT_EQ(h.state(), GuestState::Off);
  EXPECT_FALSE(h.Type("c"));
}

// A program slower than the typist: keys wait until the BIOS buffer has
// room instead of overrunning it, and a program that never reads keys still
// gets them in the end (the buffer then keeps what fits).
TEST(HarnessTest, TypedKeysWaitForRoomInTheBuffer) {
  const std::string line = "the quick brown fox jumps over the lazy dog";
  for (const bool wait : {true, false}) {
    Harness h;
    h.wait_for_room = wait;
    std::vector<uint16_t> read;
    h.Boot([&read](Machine& m) {
      Regs r = GuestRegs();
      Machine::Context c(m, r);
      for (;;) {
        // At most one key in 100 ms, so the 43 characters of the line need about 4.3 seconds, well
        // within the 10 seconds advanced below.
        m.SleepMs(100);
        Regs q = r;
        // Function 00h waits for a key and returns it in AX.
        q.ax = 0x0000;
        m.Int(0x16, q);
        read.push_back(q.ax);
      }
    });
    ASSERT_TRUE(h.Type(line));
    h.AdvanceTime(10000);
    std::string got;
    for (uint16_t ax : read) got += char(ax & 0xFF);
    if (wait) {
      EXPECT_EQ(got, line);
    } else {
      // Proves that the program really is too slow; otherwise the run with waiting would pass
      // without testing anything.
      EXPECT_LT(got.size(), line.size()) << "the test's program is not slow enough to overrun";
    }
  }
  Harness idle;
  idle.Boot(IdleGuest());
  ASSERT_TRUE(idle.Type(line));
  // The BIOS buffer is a ring of 16 words that holds 15 keys, since a full ring must differ from
  // an empty one.
  EXPECT_EQ(idle.BufferedKeys().size(), 15u);
  EXPECT_FALSE(idle.KeysPending());
}

TEST(HarnessTest, RealTimeGuestGetsTypedKeys) {
  PcConfig cfg;
  cfg.clock = ClockMode::RealTime;
  Harness h(cfg);
  std::vector<uint16_t> read;
  h.Boot(KeyReaderGuest(0x00, read));
  ASSERT_TRUE(h.Type("ok<Enter>"));
  std::vector<uint16_t> seen;
  // Polls for at most about 5 seconds of host time, and stops as soon as the three keys are in.
  for (int i = 0; i < 500 && seen.size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The guest fills `read` while this thread runs, so the copy is taken under the baton.
    h.machine().WithBaton([&] { seen = read; });
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x186F, 0x256B, 0x1C0D}));
  // `read` is declared after h and is destroyed before it, so the guest that fills it is ended
  // here first.
  h.PowerOff();
  EXPECT_EQ(h.state(), GuestState::Off);
}

// A guest that echoes every key's character to the screen and counts ticks
// with a timer of its own (IRQ0 every 65536 cycles, at 0040:006C).
void EchoGuest(Machine& m) {
  Regs r = GuestRegs();
  Machine::Context c(m, r);
  for (uint16_t at = 0;; at = uint16_t(at + 2)) {
    Regs q = r;
    q.ax = 0x0000;
    m.Int(0x16, q);
    m.mem().Write8(FarPtr{0xB800, at}, q.al());
    // The scan code goes into the attribute byte, so Attributes also records which key was
    // pressed, even where the character is 00h.
    m.mem().Write8(FarPtr{0xB800, uint16_t(at + 1)}, uint8_t(q.ah()));
  }
}

struct RunResult {
  std::string text;
  std::vector<uint8_t> attrs;
  uint32_t ticks;
  Cycles now;
};

RunResult TypeIntoEchoGuest() {
  Harness h;
  RoutineHandle tick;
  // A std::function, because the lambda calls itself by name. The queued events hold it by
  // reference, so it has to live as long as they can fire.
  std::function<void(Cycles)> schedule;
  if (h.machine().Vector(0x08).IsNull()) {  // no system timer in this build: bring one
    tick = h.machine().Register(FarPtr{0x0900, 0}, "test", "tick", [&h](Regs&) {
      Memory& mem = h.mem();
      mem.Write32(bda::At(bda::kTickCount), mem.Read32(bda::At(bda::kTickCount)) + 1);
      // Without the end of interrupt IRQ0 would stay in service and no second tick would arrive.
      h.machine().Out(Pic::kCommandPort, Pic::kEoi);
      return Exit::Iret();
    });
    h.machine().SetVector(0x08, FarPtr{0x0900, 0});
    schedule = [&](Cycles at) {
      // `at` is copied, since the parameter is gone by the time the event fires. The next tick is
      // set from the due time, not from Now(), so ticks do not drift.
      h.machine().scheduler().At(at, [&, at] {
        h.machine().pic().Raise(0);
        schedule(at + kTickCycles);
      });
    };
    schedule(kTickCycles);
  }
  h.Boot(EchoGuest);
  EXPECT_TRUE(h.Type("Hello, <Alt+=>world!<wait 300><Ctrl+Right><F11>\n"));
  // Lets the guest read and echo the last keys before the screen is taken.
  h.AdvanceTime(200);
  return {h.Text(), h.Attributes(0), h.Ticks(), h.machine().Now()};
}

TEST(HarnessTest, TwoRunsOfOneScriptGiveTheSameScreenAndTicks) {
  const RunResult a = TypeIntoEchoGuest();
  const RunResult b = TypeIntoEchoGuest();
  // The 18 bytes are 15 single ones and the three of the note. <Alt+=> gives the second blank
  // after the comma and <Ctrl+Right> the one before the note; function 00h does not return F11, so
  // it leaves no cell.
  EXPECT_EQ(a.text.substr(0, 18), "Hello,  world! \u266A");  // 00h as a space, 0Dh as a note
  // The script's 300 ms wait and the 200 ms after it make about 9 ticks at 18.2 Hz. Without this
  // check two runs with a dead timer would agree at 0.
  EXPECT_GT(a.ticks, 5u);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.attrs, b.attrs);
  EXPECT_EQ(a.ticks, b.ticks);
  // The strictest comparison: both runs must end on the same cycle.
  EXPECT_EQ(a.now, b.now);
}

}  // namespace
}  // namespace pc
