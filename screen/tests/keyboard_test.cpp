// Keys, Ctrl-Break, the cursor and tones.
#include "pc/abi/bda.h"
#include "screen/tests/screen_fixture.h"

namespace screen::testing {
namespace {

// Start() has already run when a test body begins, so a test that checks BIOS calls or port writes
// clears the log or attaches its ports first.
struct KeyboardTest : ScreenTest {
  KeyboardTest() { Start(); }
};

TEST_F(KeyboardTest, ReadKeyCharSplitsExtendedKeysAndTurnsCtrlBreakIntoCtrlC) {
  // A key word has the scan code in the high byte and the character in the low one. 0x3B00 has no
  // character, so it takes two reads, 0 and then 0x3B, while 0x1E61 gives 'a' in one.
  bios.keys = {0x3B00, 0x1E61, 0x0000};  // F1, 'a', the BIOS's Ctrl-Break entry
  EXPECT_EQ(s.ReadKeyChar(), 0);
  EXPECT_TRUE(s.KeyWaiting());
  const int idle = bios.idle_calls;
  EXPECT_EQ(s.ReadKeyChar(), 0x3B);  // no wait for the scan code
  EXPECT_EQ(bios.idle_calls, idle);
  EXPECT_EQ(s.ReadKeyChar(), 'a');
  EXPECT_EQ(s.ReadKeyChar(), 3);
  EXPECT_EQ(s.state.PendingScan, 0);
  EXPECT_FALSE(s.KeyWaiting());
}

TEST_F(KeyboardTest, PeekLeavesTheKeyAndReadKeyCodeCallsTheIdleInterruptBeforeEachPoll) {
  // A value no key here uses, to show that a failed peek leaves the argument alone.
  KeyCode key = 0x1234;
  EXPECT_FALSE(s.PeekKeyCode(key));
  EXPECT_EQ(key, 0x1234);
  bios.keys = {0x4800};
  EXPECT_TRUE(s.PeekKeyCode(key));
  EXPECT_EQ(key, 0x4800);
  EXPECT_TRUE(s.PeekKeyCode(key));
  EXPECT_EQ(key, 0x4800);
  const int idle = bios.idle_calls;
  EXPECT_EQ(s.ReadKeyCode(), 0x4800);
  // With a key already queued there is one poll, hence one idle call.
  EXPECT_EQ(bios.idle_calls, idle + 1);
  EXPECT_TRUE(bios.keys.empty());
  mem().Write8(pc::bda::At(pc::bda::kShiftFlags), 0x0A);
  EXPECT_EQ(s.ShiftFlags(), 0x0A);
}

TEST_F(KeyboardTest, KeysTypedLaterAreWaitedForWithTheIdleInterruptRunning) {
  // The key arrives from outside the PC after a while; the reader, on the
  // guest thread, sleeps until then.
  bios.m.scheduler().At(bios.m.Now() + pc::MsToCycles(30), [&] { bios.keys.push_back(0x1C0D); }, true);
  KeyCode got = 0;
  const int idle = bios.idle_calls;
  bios.m.Start([&](pc::Machine&) { got = s.ReadKeyCode(); });
  EXPECT_EQ(bios.m.RunUntilIdle(), pc::GuestState::Off);
  EXPECT_EQ(got, 0x1C0D);
  // At least one idle call goes before a poll that finds nothing and one before the poll that
  // finds the key.
  EXPECT_GE(bios.idle_calls, idle + 2);
}

TEST_F(KeyboardTest, CtrlBreakIsActedUponAfterTheNextKeyWhenEnabled) {
  // The interrupt gets a copy, so the program's own registers stay out of it.
  pc::Regs q = bios.regs;
  bios.SetCursor(0, 0);
  bios.m.Int(0x1B, q);  // Ctrl-Break pressed while enabled
  bios.keys = {0x1E61, 0x1F73, 0x2064};
  // The key that brings the break to notice is still returned; the two behind it are dropped.
  EXPECT_EQ(s.ReadKeyChar(), 'a');
  EXPECT_EQ(bios.ctrl_c_calls, 1);
  EXPECT_TRUE(bios.keys.empty());  // the type-ahead is thrown away
  EXPECT_EQ(bios.RowText(0, 0, 2), "^C");
  // Positions here are 1-based with the row in the high byte: row 2, column 1.
  EXPECT_EQ(s.CursorPosAbs(), 0x0201);  // after the line end
  EXPECT_FALSE(s.state.BreakSeen);

  s.state.BreakEnabled = false;  // ignored entirely while disabled
  bios.m.Int(0x1B, q);
  // The zero key word still reads as character 3 with breaks disabled, but INT 23h is not called
  // again.
  bios.keys = {0x0000};
  EXPECT_EQ(s.ReadKeyChar(), 3);
  EXPECT_EQ(bios.ctrl_c_calls, 1);
}

TEST_F(KeyboardTest, ACtrlCHandlerThatAsksForTheEndEndsTheProgram) {
  auto handler = bios.m.Register(pc::FarPtr{0x2400, 0}, "test", "Ctrl-C: end", [](pc::Regs& r) {
    // Carry set is the request to end. It reaches the caller because RETF 2 does not restore the
    // pushed flags.
    r.set_cf(true);
    return pc::Exit::Retf2();
  });
  bios.m.SetVector(0x23, pc::FarPtr{0x2400, 0});
  pc::Regs q = bios.regs;
  bios.m.Int(0x1B, q);
  bios.keys = {0x1E61};
  s.ReadKeyChar();
  // The fake DOS only records the exit code and returns, so the test goes on and can check that
  // the stack pointer is back where it was.
  EXPECT_EQ(bios.exit_code, 0);
  EXPECT_EQ(bios.regs.sp, q.sp);
}

TEST_F(KeyboardTest, CursorToStaysInsideTheWindow) {
  // Columns 11 to 30 and rows 6 to 15 make a window of 20 by 10, so its (1, 1) is 0x060B on the
  // screen.
  s.SetWindow(11, 6, 30, 15);
  s.CursorTo(1, 1);
  EXPECT_EQ(s.CursorPosAbs(), 0x060B);
  const struct {
    uint8_t col, row;
  } refused[] = {{21, 1}, {1, 11}, {0, 1}, {1, 0}, {255, 255}};
  for (auto c : refused) {
    s.CursorTo(c.col, c.row);
    EXPECT_EQ(s.CursorPosAbs(), 0x060B) << int(c.col) << "," << int(c.row);
  }
  s.CursorTo(20, 10);
  EXPECT_EQ(s.CursorColumn(), 20);
  EXPECT_EQ(s.CursorRow(), 10);
  EXPECT_EQ(s.CursorColumnAbs(), 30);
  EXPECT_EQ(s.CursorRowAbs(), 15);
  s.CursorToAbs(80, 25);  // absolute: no window check
  EXPECT_EQ(s.CursorPosAbs(), 0x1950);
}

TEST_F(KeyboardTest, DirectCursorGoesToTheDataAreaAndTheCrtController) {
  PortLog crtc;
  bios.m.ports().Attach(0x3D4, 0x3D5, &crtc);
  mem().Write16(pc::bda::At(pc::bda::kPageStart), 0x1000);
  bios.video_calls.clear();
  s.SetCursorRaw(2, 5);
  EXPECT_TRUE(bios.video_calls.empty());
  EXPECT_EQ(mem().Read16(pc::bda::At(pc::bda::kCursorPos)), 0x0205);
  // The controller counts cells, not bytes: (165 * 2 + 0x1000) / 2 = 2213 = 0x08A5, sent as 0x08
  // to register 0x0E and 0xA5 to register 0x0F.
  const uint16_t location = uint16_t(((2 * 80 + 5) * 2 + 0x1000) / 2);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x3D4, 0x0E}, {0x3D5, uint8_t(location >> 8)}, {0x3D4, 0x0F}, {0x3D5, uint8_t(location)}};
  EXPECT_EQ(crtc.writes, want);

  s.state.WriteDirect = false;  // through the BIOS instead
  crtc.writes.clear();
  s.SetCursorRaw(3, 6);
  EXPECT_TRUE(crtc.writes.empty());
  ASSERT_EQ(bios.video_calls.size(), 1u);
  EXPECT_EQ(bios.video_calls[0] >> 8, 0x02);
  // SetCursorRaw counts from 0 and CursorPosAbs from 1, so (3, 6) reads back as row 4, column 7.
  EXPECT_EQ(s.CursorPosAbs(), 0x0407);
}

TEST_F(KeyboardTest, CursorShapesSuitTheModeAndFontAndSaveRestoreGivesThemBack) {
  struct Case {
    uint16_t mode_word;
    uint16_t underline, half, block;
  } cases[] = {{3, 0x0607, 0x0507, 0x0007}, {7, 0x0B0C, 0x090C, 0x000C}, {0x0103, 0x0507, 0x0307, 0x0007}};
  for (const Case& c : cases) {
    s.state.ModeWord = c.mode_word;
    s.UnderlineCursor();
    EXPECT_EQ(s.CursorShape(), c.underline);
    s.HalfCursor();
    EXPECT_EQ(s.CursorShape(), c.half);
    s.FullBlockCursor();
    EXPECT_EQ(s.CursorShape(), c.block);
    s.HideCursor();
    // Bit 5 of the top line turns the cursor off.
    EXPECT_EQ(s.CursorTopLine(), 0x20);
    EXPECT_EQ(s.CursorBottomLine(), 0);
  }
  s.SetCursorShape(6, 7);
  s.CursorToAbs(12, 4);
  uint16_t pos, shape;
  s.SaveCursor(pos, shape);
  s.HideCursor();
  s.CursorToAbs(1, 1);
  s.RestoreCursor(pos, shape);
  EXPECT_EQ(s.CursorPosAbs(), 0x040C);
  EXPECT_EQ(s.CursorShape(), 0x0607);
}

TEST_F(KeyboardTest, TonesProgramTimerChannelTwoAndTheSpeakerGate) {
  PortLog timer, speaker;
  bios.m.ports().Attach(0x42, 0x43, &timer);
  bios.m.ports().Attach(0x61, 0x61, &speaker);
  // 1193180 / 18 is 66287, too large for the timer's 16-bit divisor, so nothing is written; 19
  // gives 62798 and is the lowest whole frequency that fits.
  s.StartTone(18);
  EXPECT_TRUE(timer.writes.empty());
  EXPECT_TRUE(speaker.writes.empty());
  s.StartTone(1000);
  // The control word comes first, then the divisor 1193 = 0x04A9 with its low byte ahead of the
  // high one.
  const std::vector<std::pair<uint16_t, uint8_t>> first = {{0x43, 0xB6}, {0x42, 1193 & 0xFF}, {0x42, 1193 >> 8}};
  EXPECT_EQ(timer.writes, first);
  EXPECT_EQ(speaker.value & 3, 3);
  timer.writes.clear();
  s.StartTone(19);  // already sounding: only the divisor changes
  const uint16_t divisor = uint16_t(1193180 / 19);
  const std::vector<std::pair<uint16_t, uint8_t>> second = {{0x42, uint8_t(divisor)}, {0x42, uint8_t(divisor >> 8)}};
  EXPECT_EQ(timer.writes, second);
  // The upper bits are set by hand to show that StopTone clears bits 0 and 1 and keeps the rest.
  speaker.value = 0xF3;
  s.StopTone();
  EXPECT_EQ(speaker.value, 0xF0);
}

}  // namespace
}  // namespace screen::testing
