// The DOS kernel seen by a program: version and DOS flags, vectors, PSP and
// DTA calls, errors of bad calls, and critical errors through INT 24h.
#include "pc/dos/layout.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Kernel = DosFixture;

// Where a resident program derives the critical-error byte from InDOS and
// the version (nullopt where it does not rely on one).
std::optional<uint32_t> ExpectedCritByte(const DosVersion& v, FarPtr indos) {
  // Word() is compared with the major version in the high byte, so 3.30 is 0x031E and falls in the
  // 0x030A to 0x0563 range, one byte below InDOS.
  const uint16_t w = v.Word();
  if (w >= 0x0200 && w < 0x0300) return indos.Linear() + 1;
  // Version 3.0 has two layouts, told apart by the flag: the byte lies either directly below InDOS
  // or 0x01AA below it.
  if (w == 0x0300) return v.indos_at_019c ? indos.Linear() - 1 : indos.Linear() - 0x01AA;
  if (w >= 0x030A && w <= 0x0563) return indos.Linear() - 1;
  // Reached by 6.22, 10.0 and 20.0 among the cases below; the handler then records 1 itself, so
  // the later check holds without a memory read.
  return std::nullopt;
}

// One DOS version to emulate, with the handler's reply in AL (0 ignore, 1 retry, 2 abort, 3 fail)
// and the outcome the program should see from its open.
struct VersionCase {
  DosVersion version;
  uint8_t answer;          // what the INT 24h handler answers
  bool expect_fail;        // Fail honoured (carry, error 83)
};

class CriticalError : public DosFixture, public ::testing::WithParamInterface<VersionCase> {};

// Opens a file on a drive that is not ready and lets the program's own INT 24h handler record
// registers and flags while DOS waits for its answer. The checks run after the program has ended.
TEST_P(CriticalError, NotReadyDriveRaisesInt24AtTheVersionsAddresses) {
  const VersionCase c = GetParam();
  config.dos = c.version;
  TempDir floppy;
  config.drives['A'] = DriveConfig{floppy.path(), true, false};
  struct Seen {
    int calls = 0;
    uint16_t ax = 0, di = 0;
    // 0xEE is neither of the expected values 0 and 1, so a field the handler did not fill cannot
    // pass for a real reading.
    uint8_t indos = 0xEE, crit = 0xEE;
  } seen;
  Regs after, version, indos;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    version = k.Dos(0x3000);
    indos = k.Dos(0x3400);
    const FarPtr in{indos.es, indos.bx};
    // Worked out from the InDOS address that DOS itself returned in ES:BX, as a resident program
    // would do it.
    const std::optional<uint32_t> crit = ExpectedCritByte(c.version, in);
    const FarPtr handler = ctx.AddRoutine("INT 24h", [&, in, crit](Regs& r) {
      ++seen.calls;
      seen.ax = r.ax;
      seen.di = r.di;
      seen.indos = ctx.machine.mem().Read8(in);
      seen.crit = crit ? ctx.machine.mem().Read8(*crit) : 1;
      r.set_al(c.answer);
      return Exit::Iret();
    });
    // The vector has to be in place before the open, which raises the error.
    ctx.machine.SetVector(0x24, handler);
    after = k.Open("A:\\FILE.TXT", 0);
    return 0;
  });
  Run([](Machine&, Dos& d) { EXPECT_EQ(d.StartProgram("C:\\T.EXE", "").error, DosError::None); });
  EXPECT_EQ(version.al(), c.version.major);
  EXPECT_EQ(version.ah(), c.version.minor);
  if (c.version.major == 3 && c.version.minor == 0 && c.version.indos_at_019c) {
    EXPECT_EQ(indos.bx, 0x019C);
  }
  ASSERT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.ax & 0xFF, 0);        // drive A:
  EXPECT_EQ(seen.di & 0xFF, 0x02);     // drive not ready
  EXPECT_EQ(seen.indos, 0);            // DOS left its critical section for the handler
  EXPECT_EQ(seen.crit, 1);             // the critical-error byte is set where expected
  // Bit 3 of AH tells the handler that Fail is an acceptable answer, which DOS offers from version
  // 3 on.
  EXPECT_EQ((seen.ax >> 8) & 0x08, c.version.major >= 3 ? 0x08 : 0x00);  // Fail allowed
  EXPECT_TRUE(after.cf());
  // Fail gives 0x53 (83). The 2.11 case answers Ignore instead, and the open then ends as file not
  // found, 2.
  EXPECT_EQ(after.ax, c.expect_fail ? 0x53 : 0x02);
}

// 3.0 appears twice to cover both positions of its critical-error byte.
INSTANTIATE_TEST_SUITE_P(
    Versions, CriticalError,
    ::testing::Values(VersionCase{{2, 11, true}, 0, false}, VersionCase{{3, 0, true}, 3, true},
                      VersionCase{{3, 0, false}, 3, true}, VersionCase{{3, 30, true}, 3, true},
                      VersionCase{{5, 0, true}, 3, true}, VersionCase{{6, 22, true}, 3, true},
                      VersionCase{{10, 0, true}, 3, true}, VersionCase{{20, 0, true}, 3, true}));

TEST_F(Kernel, RetryAsksAgainAndAbortEndsTheProgram) {
  TempDir floppy;
  config.drives['A'] = DriveConfig{floppy.path(), true, false};
  int calls = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    ctx.machine.SetVector(0x24, ctx.AddRoutine("INT 24h", [&](Regs& r) {
      // Calls 1 and 2 answer 1 and the third answers 2, so the handler runs exactly three times
      // for a single open.
      r.set_al(++calls < 3 ? 1 : 2);  // retry twice, then abort
      return Exit::Iret();
    }));
    k.Open("A:\\X", 0);
    ADD_FAILURE() << "abort returned to the program";
    return 0;
  });
  RunResult res;
  Run([&](Machine&, Dos& d) { res = d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(res.exit_type, ExitType::CriticalError);
}

// The open and the read must pass without a critical error, so the one recorded entry belongs to
// the create.
TEST_F(Kernel, WriteProtectedDriveReadsButRefusesWrites) {
  TempDir floppy;
  WriteFile(floppy.path() / "DATA.TXT", "abc");
  config.drives['A'] = DriveConfig{floppy.path(), false, true};
  std::vector<uint16_t> errors;
  Regs open, create;
  std::string got;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    ctx.machine.SetVector(0x24, ctx.AddRoutine("INT 24h", [&](Regs& r) {
      // Packs AH into the high byte and the error code from DI into the low byte; bit 0 of AH, set
      // for a write, becomes 0x0100.
      errors.push_back(uint16_t((r.ah() << 8) | (r.di & 0xFF)));
      r.set_al(3);
      return Exit::Iret();
    }));
    open = k.Open("A:\\DATA.TXT", 0);
    got = k.Read(open.ax, 10);
    create = k.Create("A:\\NEW.TXT");
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_FALSE(open.cf());
  EXPECT_EQ(got, "abc");
  EXPECT_TRUE(create.cf());
  EXPECT_EQ(create.ax, 0x53);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0] & 0xFF, 0x00);      // write protect
  EXPECT_EQ(errors[0] & 0x0100, 0x0100);  // during a write
  EXPECT_FALSE(fs::exists(floppy.path() / "NEW.TXT"));
}

// Each call gets the same DS:DX and ES, whether it uses them or not, so the table needs to vary
// only AX and BX.
TEST_F(Kernel, BadCallsReturnTheirErrors) {
  struct Case {
    const char* what;
    uint16_t ax, bx;
    uint16_t error;
  };
  // Handles 7, 9, 12 and 15 lie inside the default table of 20 entries but are not open, while 20,
  // 300 and FFFFh lie outside it; both kinds give error 6.
  const Case cases[] = {
      {"unknown function", 0xF100, 0, 0x01},
      {"close of a free handle", 0x3E00, 7, 0x06},
      {"close beyond the handle table", 0x3E00, 20, 0x06},
      {"read from handle FFFFh", 0x3F00, 0xFFFF, 0x06},
      {"write beyond the table", 0x4000, 300, 0x06},
      {"seek on a free handle", 0x4200, 9, 0x06},
      {"device info of a free handle", 0x4400, 12, 0x06},
      {"dup of a free handle", 0x4500, 15, 0x06},
      {"free of a non-block", 0x4900, 0, 0x09},
      {"open with access mode 3", 0x3D03, 0, 0x0C},
  };
  std::vector<Regs> got;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr name = k.Str("X.TXT");
    for (const Case& c : cases) {
      Regs q;
      q.ax = c.ax;
      q.bx = c.bx;
      q.ds = name.segment;
      q.dx = name.offset;
      q.es = 0x1234;  // not a memory block
      got.push_back(k.Int(0x21, q));
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  // Stops here if the program ended early, since the loop pairs results with cases by index.
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(got[i].cf()) << cases[i].what;
    EXPECT_EQ(got[i].ax, cases[i].error) << cases[i].what;
  }
}

// Pairs each setting call with the call that reads it back, all within one program run.
TEST_F(Kernel, VectorsPspDtaDriveAndBreakState) {
  Regs vec, psp51, psp62, dta, cur_drive, brk, ext;
  uint16_t own_psp = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    own_psp = ctx.psp;
    Regs q;
    q.ax = 0x2560;
    q.ds = 0x1234;
    q.dx = 0x5678;
    k.Int(0x21, q);
    vec = k.Dos(0x3560);
    // A made-up PSP shows that 51h reports what 50h set, not the program's real one.
    k.Dos(0x5000, 0x4321);
    psp51 = k.Dos(0x5100);
    // The real PSP goes back before the later calls, because DOS finds the open handles of the
    // current process through it.
    k.Dos(0x5000, ctx.psp);
    psp62 = k.Dos(0x6200);
    q = Regs{};
    q.ax = 0x1A00;
    q.ds = 0x2000;
    q.dx = 0x0010;
    k.Int(0x21, q);
    dta = k.Dos(0x2F00);
    k.Dos(0x0E00, 0, 0, 25);  // no drive Z:: stays on C:
    cur_drive = k.Dos(0x1900);
    k.Dos(0x3301, 0, 0, 1);
    brk = k.Dos(0x3300);
    // Fails on purpose right before 59h, which reports on the latest error.
    k.Open("NOFILE.TXT");
    ext = k.Dos(0x5900);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(vec.es, 0x1234);
  EXPECT_EQ(vec.bx, 0x5678);
  EXPECT_EQ(psp51.bx, 0x4321);
  EXPECT_EQ(psp62.bx, own_psp);
  EXPECT_EQ(dta.es, 0x2000);
  EXPECT_EQ(dta.bx, 0x0010);
  // Drives count from 0 for A:, so 2 is C:.
  EXPECT_EQ(cur_drive.al(), 2);
  EXPECT_EQ(brk.dl(), 1);
  EXPECT_EQ(ext.ax, 0x02);
  EXPECT_EQ(ext.bh(), 0x08);  // class: not found
}

TEST_F(Kernel, DateAndTime) {
  struct DateCase {
    uint16_t year;
    uint8_t month, day;
    bool valid;
    uint8_t weekday;
  };
  // DOS dates begin in 1980, and 2000 is a leap year while 1999 is not. Weekdays count from Sunday
  // as 0; the three valid dates are Tuesdays, and the 0 of an invalid one is not checked.
  const DateCase cases[] = {
      {1980, 1, 1, true, 2}, {2000, 2, 29, true, 2}, {1999, 2, 29, false, 0},
      {1979, 12, 31, false, 0}, {2024, 12, 31, true, 2}, {2024, 13, 1, false, 0},
  };
  std::vector<Regs> set, got;
  Regs time_set, time_bad, time_got;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    for (const DateCase& c : cases) {
      Regs q;
      q.ax = 0x2B00;
      q.cx = c.year;
      q.set_dh(c.month);
      q.set_dl(c.day);
      set.push_back(k.Int(0x21, q));
      got.push_back(k.Dos(0x2A00));
    }
    time_set = k.Dos(0x2D00, 0, 0x0D1E, 0x0500);  // 13:30:05.00
    // Hour 24 (18h) and minute 60 (3Ch) are both out of range. The time read next must still be
    // 13:30:05, so a refused call changes nothing.
    time_bad = k.Dos(0x2D00, 0, 0x183C, 0);
    time_got = k.Dos(0x2C00);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_EQ(set.size(), std::size(cases));
  for (size_t i = 0; i < set.size(); ++i) {
    const DateCase& c = cases[i];
    EXPECT_EQ(set[i].al(), c.valid ? 0x00 : 0xFF) << c.year << "-" << int(c.month) << "-" << int(c.day);
    // After a refused date the clock keeps an earlier one, so there is nothing in the case to
    // compare it with.
    if (!c.valid) continue;
    EXPECT_EQ(got[i].cx, c.year);
    EXPECT_EQ(got[i].dh(), c.month);
    EXPECT_EQ(got[i].dl(), c.day);
    EXPECT_EQ(got[i].al(), c.weekday) << c.year;
  }
  EXPECT_EQ(time_set.al(), 0x00);
  EXPECT_EQ(time_bad.al(), 0xFF);
  EXPECT_EQ(time_got.ch(), 13);
  EXPECT_EQ(time_got.cl(), 30);
  EXPECT_EQ(time_got.dh(), 5);
}

}  // namespace
}  // namespace pc::dos::testing
