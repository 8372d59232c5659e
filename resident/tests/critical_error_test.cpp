// The critical-error unit outside pop-ups: its handler's answers by DOS
// version, CriticalIOResult over the run-time's one I/O result (shared with
// the pop-ups' result), and the two ways of giving INT 24h back.
#include "resident/critical_error.h"

#include "resident/popups.h"
#include "resident/tests/mini_dos.h"

namespace resident {
namespace {

struct CriticalErrorTest : testing::ResidentFixture {
  const FarPtr found{0x3000, 0x0010};    // on 24h when the unit starts
  std::array<FarPtr, 256> startup{};      // the run-time's start-up table
  uint8_t io_result = 0;

  CriticalErrorTest() {
    startup[0x24] = FarPtr{0x3100, 0x0020};
    m.SetVector(0x24, found);
  }
  // INT 24h as DOS raises it, with the error code in DI.
  uint8_t Raise(uint8_t code) {
    Regs q = r;
    q.di = uint16_t(0x0100 | code);
    m.Int(0x24, q);
    return q.al();
  }
};

TEST_F(CriticalErrorTest, HandlerFailsFromDos3AndIgnoresBeforeAndRecordsTheCode) {
  for (uint8_t major : {uint8_t(2), uint8_t(3), uint8_t(6)}) {
    SCOPED_TRACE(int(major));
    dos.major = major;
    CriticalErrorUnit unit(m, program, startup[0x24], io_result);
    EXPECT_EQ(unit.PreviousHandler24, found);
    EXPECT_EQ(m.Vector(0x24), unit.handler());
    EXPECT_EQ(Raise(0x02), major >= 3 ? kCritFail : kCritIgnore);
    EXPECT_EQ(unit.CritErrOccurred, 1);
    EXPECT_EQ(unit.CritErrCode, 0x02);
    m.SetVector(0x24, found);
  }
}

TEST_F(CriticalErrorTest, IoResultIsTakenOnceAndCodeZeroIsReportedAs0D) {
  CriticalErrorUnit unit(m, program, startup[0x24], io_result);
  io_result = 0x53;
  Raise(0x00);  // write-protected
  EXPECT_EQ(unit.CriticalIOResult(), 0x0D53);
  EXPECT_EQ(unit.CriticalIOResult(), 0x0000);
  io_result = 0x05;  // an error without a critical error
  EXPECT_EQ(unit.CriticalIOResult(), 0x0005);

  // One I/O result for the program: a pop-up's file operation stores it, and
  // whichever result is asked first takes it.
  DosState state;
  PopupScheduler popups(m, program, state, io_result);
  io_result = 0x03;
  EXPECT_EQ(popups.PopupIOResult(), 0x0003);
  EXPECT_EQ(unit.CriticalIOResult(), 0x0000);
}

TEST_F(CriticalErrorTest, RestoreGoesToTheStartUpEntryAsItStandsOrToTheHandlerFound) {
  CriticalErrorUnit unit(m, program, startup[0x24], io_result);
  Raise(0x02);
  unit.RestoreCriticalErrorHandler(false);
  EXPECT_EQ(m.Vector(0x24), found);
  EXPECT_EQ(unit.CritErrOccurred, 0);

  unit.InstallCriticalErrorHandler();
  EXPECT_EQ(m.Vector(0x24), unit.handler());
  // The macro processor's load request makes the handler now on 24h the
  // start-up entry before it installs its own; restoring must find that one.
  const FarPtr callers{0x4000, 0x0030};
  startup[0x24] = callers;
  unit.RestoreCriticalErrorHandler(true);
  EXPECT_EQ(m.Vector(0x24), callers);
}

}  // namespace
}  // namespace resident
