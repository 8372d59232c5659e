/*
 * Drives the pop-up scheduler over the miniature DOS. A test defines pop-ups, enables them,
 * accepts a hot key and then calls the dispatcher as an interrupt, with the fixture's registers r
 * standing for the interrupted program. The procedure behind every pop-up counts its runs and
 * calls body, which a test replaces to look at the machine from inside. Checks after the call then
 * show what came back to the interrupted program: registers, stack pointer, PSP, DTA, break state
 * and vectors.
 */
#include "resident/popups.h"

#include <vector>

#include "resident/tests/mini_dos.h"

namespace resident {
namespace {

constexpr uint8_t kAlt = 0x08, kCtrl = 0x04;
constexpr uint8_t kScanX = 0x2D, kScanB = 0x30;

// The scheduler is given state and io_result by reference, so both are declared before it. The
// tests change state later, and the next dispatch works with the new values.
struct PopupsTest : testing::ResidentFixture {
  DosState state;
  uint8_t io_result = 0;
  PopupScheduler popups{m, program, state, io_result};
  FarPtr procedure{};
  int calls = 0;
  std::function<void(Regs&)> body = [](Regs&) {};

  PopupsTest() {
    CaptureDosState(m, 0x0100, state);
    // The lambda reads body at each call, so a test may set it after DefinePopup. The procedure
    // ends with a far return, as the dispatcher expects of a pop-up.
    procedure = program.Add("test pop-up", [this](Regs& p) {
      ++calls;
      body(p);
      return pc::Exit::Retf();
    });
  }
  // Top of a 4 KB stack for pop-up i: Stack(0) is 3000:1000 and Stack(8) is 3000:9000. From i = 15
  // the offset would wrap past FFFFh.
  FarPtr Stack(int i) const { return FarPtr{0x3000, uint16_t(0x1000 * (i + 1))}; }
};

// Scan codes 1 to 88 are accepted. The two refusals at the start use up no slot: scan code 88
// still gets slot 1, and scan codes 1 to 7 then fill the remaining seven. Scan code 20 is valid
// and unused, so only the full table can refuse it.
TEST_F(PopupsTest, DefinePopupChecksScanCodeSlotAndFreeSlots) {
  EXPECT_FALSE(popups.DefinePopup(MakeHotKey(0, kAlt), procedure, Stack(0), false));
  EXPECT_FALSE(popups.DefinePopup(MakeHotKey(89, kAlt), procedure, Stack(0), false));
  EXPECT_TRUE(popups.DefinePopup(MakeHotKey(88, kAlt), procedure, Stack(0), false));
  EXPECT_FALSE(popups.DefinePopup(MakeHotKey(88, kCtrl), procedure, Stack(1), false));  // same scan code
  for (uint8_t scan = 1; scan <= 7; ++scan)
    EXPECT_TRUE(popups.DefinePopup(MakeHotKey(scan, kAlt), procedure, Stack(scan), false));
  EXPECT_FALSE(popups.DefinePopup(MakeHotKey(20, kAlt), procedure, Stack(8), false));  // eight slots used
  EXPECT_EQ(popups.SlotOfScan[88], 1);
  EXPECT_EQ(popups.ShiftOfScan[88], kAlt);
}

// SlotOfScan holds slot numbers from 1, with 0 for no pop-up, while Slots is indexed from 0.
TEST_F(PopupsTest, ChangeHotKeyMovesTheSlotOrOnlyTheShiftBits) {
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), false));
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanB, kAlt), procedure, Stack(1), false));
  EXPECT_TRUE(popups.ChangeHotKey(MakeHotKey(kScanX, kAlt), MakeHotKey(kScanX, kCtrl)));
  EXPECT_EQ(popups.SlotOfScan[kScanX], 1);
  EXPECT_EQ(popups.ShiftOfScan[kScanX], kCtrl);
  // The scan code alone decides: kScanB belongs to slot 2 with Alt, and asking for it with Ctrl is
  // still refused.
  EXPECT_FALSE(popups.ChangeHotKey(MakeHotKey(kScanX, kCtrl), MakeHotKey(kScanB, kCtrl)));  // taken
  EXPECT_FALSE(popups.ChangeHotKey(MakeHotKey(0x11, kAlt), MakeHotKey(0x12, kAlt)));       // no pop-up
  EXPECT_FALSE(popups.ChangeHotKey(MakeHotKey(kScanX, kCtrl), MakeHotKey(89, kCtrl)));
  // A move to a free scan code carries the slot number along and clears both table entries of the
  // old code.
  EXPECT_TRUE(popups.ChangeHotKey(MakeHotKey(kScanX, kCtrl), MakeHotKey(0x11, kAlt)));
  EXPECT_EQ(popups.SlotOfScan[kScanX], 0);
  EXPECT_EQ(popups.ShiftOfScan[kScanX], 0);
  EXPECT_EQ(popups.SlotOfScan[0x11], 1);
}

// One request can be outstanding at a time. It stays alive for RequestTimeout calls of CountDown,
// after which its slot's Pending is cleared too, so the pop-up does not start late.
TEST_F(PopupsTest, HotKeyIsAcceptedOnlyWhenEnabledAndNothingPending) {
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), false));
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanB, kAlt), procedure, Stack(1), false));
  EXPECT_FALSE(popups.IsHotKey(kScanX, kAlt | 0x02));  // Alt+Shift is not Alt
  EXPECT_TRUE(popups.IsHotKey(kScanX, kAlt));
  popups.AcceptHotKey(kScanX);  // disabled: dropped
  EXPECT_EQ(popups.RequestCountdown, 0);
  popups.EnablePopups();
  popups.AcceptHotKey(kScanX);
  EXPECT_EQ(popups.RequestCountdown, PopupScheduler::RequestTimeout);
  EXPECT_EQ(popups.RequestedSlot, 1);
  popups.AcceptHotKey(kScanB);  // another request pending: no effect
  EXPECT_EQ(popups.RequestedSlot, 1);
  EXPECT_EQ(popups.Slots[1].Pending, 0);
  for (int i = 0; i < PopupScheduler::RequestTimeout; ++i) popups.CountDown();
  EXPECT_EQ(popups.RequestCountdown, 0);
  EXPECT_EQ(popups.Slots[0].Pending, 0);  // lapsed
}

TEST_F(PopupsTest, DispatchRunsThePopupOnItsStackAndItsRegisterChangesReachTheCaller) {
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), false));
  popups.EnablePopups();
  popups.AcceptHotKey(kScanX);
  FarPtr seen_block{};
  uint16_t seen_ss = 0;
  body = [&](Regs& p) {
    seen_ss = p.ss;
    // The argument points at the saved registers of the interrupted program. What the pop-up
    // writes there is loaded back on return, which is how BEEFh ends up in r.ax.
    seen_block = PopupArgument(m.mem(), p);
    EXPECT_EQ(m.mem().Read16(seen_block.Plus(block::AX)), 0x1234);
    EXPECT_EQ(m.mem().Read16(seen_block.Plus(block::ES)), 0x5555);
    m.mem().Write16(seen_block.Plus(block::AX), 0xBEEF);
    EXPECT_EQ(popups.PopupsEnabled, 1);  // nested pop-ups of other slots may start
  };
  r.ax = 0x1234;
  r.es = 0x5555;
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen_ss, 0x3000);
  EXPECT_EQ(seen_block.segment, 0x0800);  // on the interrupted program's stack
  EXPECT_EQ(r.ax, 0xBEEF);
  EXPECT_EQ(r.es, 0x5555);
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ(popups.Slots[0].Pending, 0);
  EXPECT_EQ(popups.RequestCountdown, 0);
}

TEST_F(PopupsTest, DosPopupWaitsForDosAndRunsInTheProgramsContext) {
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), true));
  popups.EnablePopups();
  popups.AcceptHotKey(kScanX);
  // A nonzero InDOS byte holds back a pop-up defined with the DOS flag set. The same request must
  // still be there for the second dispatch.
  m.mem().Write8(dos.in_dos, 1);
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  EXPECT_EQ(calls, 0);  // DOS busy: stays pending, not counted down
  EXPECT_EQ(popups.RequestCountdown, PopupScheduler::RequestTimeout);
  EXPECT_EQ(popups.PopupsEnabled, 1);

  m.mem().Write8(dos.in_dos, 0);
  dos.psp = 0x0999;  // the foreground program's
  const FarPtr foreground_24 = m.Vector(0x24);
  body = [&](Regs&) {
    // 0100h is the PSP given to CaptureDosState in the constructor, so DOS calls in the pop-up act
    // for the resident program and not for 0999h.
    EXPECT_EQ(dos.psp, 0x0100);
    EXPECT_EQ(dos.break_state, 0);
    EXPECT_NE(m.Vector(0x24), foreground_24);
    EXPECT_EQ(popups.BusyFlags & busy::ContextSwitch, 0);
    // A critical error inside the pop-up is recorded for it, with code 0 reported as 0Dh.
    Regs e = r;
    // DOS passes the error code of INT 24h in the low byte of DI. The first PopupIOResult returns
    // the recorded code in its high byte and clears it, so the second returns 0 there.
    e.di = 0x0000;
    m.Int(0x24, e);
    EXPECT_EQ(e.al(), kCritFail);
    EXPECT_EQ(popups.PopupIOResult() >> 8, 0x0D);
    EXPECT_EQ(popups.PopupIOResult() >> 8, 0);
  };
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dos.psp, 0x0999);
  EXPECT_EQ(dos.break_state, 1);
  EXPECT_EQ(m.Vector(0x24), foreground_24);
  EXPECT_EQ(popups.BusyFlags, 0);
  EXPECT_EQ(state.DosContextActive, 0);
}

TEST_F(PopupsTest, DosContextSwapsTheDtaAndTheDosVectorsAndPutsThemBack) {
  // The program's own handlers: 02h, 34h-3Eh and 75h at start-up (the
  // fixture's), 3Fh at the first EnablePopups.
  const FarPtr own3f{0x6000, 0x0000};
  // This must come before EnablePopups, whose first call records the program's own 3Fh. The
  // foreground's vectors must be set after it, or they would be taken for the program's own.
  m.SetVector(0x3F, own3f);
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), true));
  popups.EnablePopups();
  popups.AcceptHotKey(kScanX);
  // The foreground's: every swapped vector and the DTA.
  std::vector<uint8_t> swapped = {0x02, 0x1B, 0x23, 0x24, 0x75};
  for (uint8_t v = 0x34; v <= 0x3F; ++v) swapped.push_back(v);
  // Each vector gets its own offset, 8Ch for 23h for example, so a vector restored into the wrong
  // place shows.
  for (uint8_t v : swapped) m.SetVector(v, FarPtr{0x5000, uint16_t(v * 4)});
  const FarPtr foreground_dta{0x5100, 0x0080};
  dos.dta = foreground_dta;
  body = [&](Regs&) {
    EXPECT_EQ(dos.dta, state.OwnDta);
    for (uint8_t v : swapped) {
      // These three point to the pop-up's own handlers during the run, not to the vectors saved at
      // start-up.
      if (v == 0x1B || v == 0x23 || v == 0x24) continue;
      EXPECT_EQ(m.Vector(v), v == 0x3F ? own3f : state.OwnVectors[v]) << int(v);
    }
    // Ctrl-Break and Ctrl-C do nothing while the pop-up runs.
    EXPECT_EQ(m.Vector(0x1B), m.Vector(0x23));
    EXPECT_NE(m.Vector(0x23), (FarPtr{0x5000, 0x23 * 4}));
    Regs q = r;
    // To DOS, a far return from INT 23h with carry set means end the program. Carry still clear
    // and SP unchanged show a plain return.
    q.set_cf(false);
    m.Int(0x23, q);
    EXPECT_FALSE(q.cf());
    EXPECT_EQ(q.sp, r.sp);
  };
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(dos.dta, foreground_dta);
  for (uint8_t v : swapped) EXPECT_EQ(m.Vector(v), (FarPtr{0x5000, uint16_t(v * 4)})) << int(v);
}

TEST_F(PopupsTest, UnderDos2ThePspCallsAreMadeWithTheCriticalErrorByteSet) {
  // The byte's value whenever DOS sees function 50h or 51h.
  std::vector<uint8_t> at_psp_calls;
  // The old vector has to be read before the spy replaces it. The spy jumps on to it, and the mini
  // DOS then returns to the caller.
  const FarPtr mini = m.Vector(0x21);
  auto spy = program.Add("PSP call spy", [&](Regs& q) {
    if (q.ah() == 0x50 || q.ah() == 0x51) at_psp_calls.push_back(m.mem().Read8(state.CritErrAddress));
    return pc::Exit::JumpTo(mini);
  });
  m.SetVector(0x21, spy);
  for (bool dos2 : {true, false}) {
    SCOPED_TRACE(dos2 ? "DOS 2" : "DOS 3");
    state.DosIs3OrLater = !dos2;
    state.CritErrAddress = state.InDosAddress.Plus(1);
    at_psp_calls.clear();
    calls = 0;
    // The rounds use different keys and stacks, scan code 2Eh with Stack(1) and then 2Dh with
    // Stack(0), because the first pop-up is still defined in the second round.
    ASSERT_TRUE(popups.DefinePopup(MakeHotKey(uint8_t(kScanX + dos2), kAlt), procedure, Stack(dos2), true));
    popups.EnablePopups();
    popups.AcceptHotKey(uint8_t(kScanX + dos2));
    m.CallAsInterrupt(popups.dispatcher_address(), r);
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(at_psp_calls.size(), 3u);  // get and set going in, set coming back
    for (uint8_t b : at_psp_calls) EXPECT_EQ(b, dos2 ? 0xFF : 0x00);
    EXPECT_EQ(m.mem().Read8(state.CritErrAddress), 0);
  }
}

TEST_F(PopupsTest, DosPopupWaitsWhileTheCriticalErrorByteIsSet) {
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), true));
  popups.EnablePopups();
  popups.AcceptHotKey(kScanX);
  // The byte lies just below InDOS here, at 0070:00FF, and the test leaves InDOS itself alone, so
  // this byte is what holds the pop-up back.
  state.CritErrAddress = state.InDosAddress.Plus(-1);
  m.mem().Write8(state.CritErrAddress, 1);
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(popups.RequestCountdown, PopupScheduler::RequestTimeout);
  m.mem().Write8(state.CritErrAddress, 0);
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  EXPECT_EQ(calls, 1);
}

TEST_F(PopupsTest, AbortPopupContinuesAsIfTheProcedureHadReturned) {
  ASSERT_TRUE(popups.DefinePopup(MakeHotKey(kScanX, kAlt), procedure, Stack(0), true));
  popups.EnablePopups();
  popups.AcceptHotKey(kScanX);
  dos.psp = 0x0999;
  bool after_abort = false;
  body = [&](Regs&) {
    // AbortPopup does not return to its caller. Control goes straight to the dispatcher's way out,
    // which restores the DOS context and the registers.
    popups.AbortPopup();
    after_abort = true;
  };
  r.ax = 0x4242;
  m.CallAsInterrupt(popups.dispatcher_address(), r);
  EXPECT_FALSE(after_abort);
  EXPECT_EQ(dos.psp, 0x0999);  // the foreground's DOS context is back
  EXPECT_EQ(r.ax, 0x4242);
  EXPECT_EQ(r.sp, 0x1000);
  EXPECT_EQ(popups.Slots[0].Pending, 0);
  EXPECT_EQ(popups.BusyFlags, 0);
}

}  // namespace
}  // namespace resident
