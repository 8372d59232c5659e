// The stand-in drivers as programs find and use them: the print spooler on
// INT 2Fh, expanded memory on INT 67h, the mouse on INT 33h fed by the host.
#include "pc/standins/ems_driver.h"
#include "pc/standins/mouse_driver.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using StandIns = DosFixture;

// Builds the five-byte submit packet, a zero byte and then the far pointer to the name at offset
// 1, and passes it in DS:DX to AX=0101h. Name and packet both lie in the calling program's heap,
// so this works only from inside a running program. The outcome is in the returned registers:
// carry clear when the file was taken, otherwise the DOS error in AX.
Regs Submit(Calls& k, ProgramContext& ctx, std::string_view name) {
  const FarPtr text = k.Str(name);
  const FarPtr packet = *ctx.HeapAlloc(5);
  ctx.machine.mem().Write8(packet, 0);
  ctx.machine.mem().WriteFar(packet.Plus(1), text);
  Regs q;
  q.ax = 0x0101;
  q.ds = packet.segment;
  q.dx = packet.offset;
  return k.Int(0x2F, q);
}

TEST_F(StandIns, PrintSpoolerCopiesSubmittedFilesUntilTheQueueIsFull) {
  TempDir spool;
  config.spool_dir = spool.path();
  WriteFile(drive.path() / "Report.Txt", "page 1");
  Regs check, missing, bad_path;
  std::vector<Regs> submits;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    check = k.Int(0x2F, Regs{.ax = 0x0100});
    missing = Submit(k, ctx, "NOPE.TXT");
    bad_path = Submit(k, ctx, "C:\\NODIR\\X.TXT");
    // Eleven submits with no sleep between them, one more than the queue holds: indexes 0 to 9 are
    // accepted and index 10 is refused. The lower-case name with a drive must still find the host
    // file Report.Txt.
    for (int i = 0; i < 11; ++i) submits.push_back(Submit(k, ctx, "c:\\report.txt"));
    // Without this pause the next submit, index 11, would meet the same full queue as index 10.
    ctx.machine.SleepMs(2500);  // the queue has printed meanwhile
    submits.push_back(Submit(k, ctx, "REPORT.TXT"));
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(check.al(), 0xFF);
  EXPECT_TRUE(missing.cf());
  // DOS tells the two failures apart: 02h is a missing file in an existing directory, 03h a
  // directory that does not exist.
  EXPECT_EQ(missing.ax, 0x02);
  EXPECT_TRUE(bad_path.cf());
  EXPECT_EQ(bad_path.ax, 0x03);
  ASSERT_EQ(submits.size(), 12u);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(submits[size_t(i)].cf()) << i;
  EXPECT_TRUE(submits[10].cf());
  EXPECT_EQ(submits[10].ax, 0x08);  // queue full
  EXPECT_FALSE(submits[11].cf());
  // The spooled copy carries the upper-case DOS name, not the host's spelling. ReadFile gives an
  // empty string for a file it cannot open, so a missing copy fails here too.
  EXPECT_EQ(ReadFile(spool.path() / "REPORT.TXT"), "page 1");
}

TEST_F(StandIns, EachDriverCanBeLeftOut) {
  // Has to come before Run, which builds the PC from config.
  config.spooler = config.ems = config.mouse = false;
  Regs spooler, mouse;
  FarPtr ems;
  uint8_t ems_byte = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    spooler = k.Int(0x2F, Regs{.ax = 0x0100});
    // The vector is only inspected, not called, because with the driver left out it may be null.
    ems = ctx.machine.Vector(0x67);
    ems_byte = ctx.machine.mem().Read8(ems);
    ctx.machine.SetVector(0x33, FarPtr{0x0080, 0x0800});  // the DOS IRET, as a PC without a driver has
    mouse = k.Int(0x33, Regs{.ax = 0x0000});
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(spooler.al(), 0x00);
  EXPECT_TRUE(ems.IsNull() || ems_byte == kIretOpcode) << ems.ToString();  // no driver behind it
  // The zero that went in comes back, since the IRET touches no register; a driver's reset would
  // answer FFFFh.
  EXPECT_EQ(mouse.ax, 0x0000);
}

TEST_F(StandIns, ExpandedMemoryMapsPagesIntoTheFrame) {
  std::string device;
  Regs status, frame, counts, alloc, again, saved, bad_handle, released, too_many;
  std::string seen_first, seen_second, after_restore;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Memory& mem = ctx.machine.mem();
    const FarPtr v = ctx.machine.Vector(0x67);
    // Programs can detect expanded memory without calling it: the eight-character device name
    // stands at offset 0Ah of the segment that the INT 67h vector points into.
    for (int i = 0; i < 8; ++i) device += char(mem.Read8(FarPtr{v.segment, uint16_t(0x0A + i)}));
    status = k.Int(0x67, Regs{.ax = 0x4000});
    frame = k.Int(0x67, Regs{.ax = 0x4100});
    counts = k.Int(0x67, Regs{.ax = 0x4200});
    alloc = k.Int(0x67, Regs{.ax = 0x4300, .bx = 2});
    const uint16_t h = alloc.dx;
    const FarPtr f{frame.bx, 0};
    // AL is the page of the frame, BX the page of the handle and DX the handle. Both strings are
    // written to the same address f, so reading "first" back later proves that mapping swaps the
    // memory behind it.
    k.Int(0x67, Regs{.ax = 0x4400, .bx = 0, .dx = h});
    mem.WriteAsciiz(f, "first");
    k.Int(0x67, Regs{.ax = 0x4400, .bx = 1, .dx = h});
    mem.WriteAsciiz(f, "second");
    // Saves the map while page 1 is in the frame. The next call maps page 0 there, and 48h must
    // bring page 1 back, so f reads "second" again.
    saved = k.Int(0x67, Regs{.ax = 0x4700, .dx = h});
    k.Int(0x67, Regs{.ax = 0x4400, .bx = 0, .dx = h});
    seen_first = mem.ReadAsciiz(f);
    k.Int(0x67, Regs{.ax = 0x4800, .dx = h});
    after_restore = mem.ReadAsciiz(f);
    k.Int(0x67, Regs{.ax = 0x4401, .bx = 0, .dx = h});  // page 0 into the second frame page
    seen_second = mem.ReadAsciiz(f.Plus(0x4000));
    // Counted while the two pages are still allocated; after the release below, the free count
    // would no longer be two lower.
    again = k.Int(0x67, Regs{.ax = 0x4200});
    bad_handle = k.Int(0x67, Regs{.ax = 0x4400, .bx = 0, .dx = 0x55});
    // 1000h pages of 16 KB are 64 MB, which must exceed the driver's total for status 87h rather
    // than a shortage of free pages.
    too_many = k.Int(0x67, Regs{.ax = 0x4300, .bx = 0x1000});
    released = k.Int(0x67, Regs{.ax = 0x4500, .dx = h});
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(device, "EMMXXXX0");
  EXPECT_EQ(status.ah(), 0);
  EXPECT_EQ(frame.bx, standins::EmsDriver::kFrameSegment);
  EXPECT_EQ(counts.bx, counts.dx);
  EXPECT_EQ(alloc.ah(), 0);
  EXPECT_EQ(saved.ah(), 0);
  EXPECT_EQ(seen_first, "first");
  EXPECT_EQ(after_restore, "second");
  EXPECT_EQ(seen_second, "first");
  EXPECT_EQ(again.bx, counts.bx - 2);
  EXPECT_EQ(bad_handle.ah(), 0x83);
  EXPECT_EQ(too_many.ah(), 0x87);
  EXPECT_EQ(released.ah(), 0);
}

// Each function number reaches its own handler: the ones the test above
// leaves out, and numbers with no function.
TEST_F(StandIns, ExpandedMemoryFunctionsByNumber) {
  struct Case {
    const char* what;
    uint16_t ax;
    // A failed call leaves AL as it was: 4E07h comes back with AH=8Fh and AL=07h. BX is compared
    // only where the status is 0.
    uint8_t ah, al;  // AH status and AL afterwards
    uint16_t bx;
  };
  const Case kCases[] = {
      {"version", 0x4600, 0x00, 0x40, 0},          {"handles in use", 0x4B00, 0x00, 0x00, 2},
      {"pages of the handle", 0x4C00, 0x00, 0x00, 3}, {"page map size", 0x4E03, 0x00, 16, 0},
      {"page map, no such subfunction", 0x4E07, 0x8F, 0x07, 0}, {"no function 49h", 0x4900, 0x84, 0x00, 0},
      {"no function 4Fh", 0x4F00, 0x84, 0x00, 0},  {"no function 3Fh", 0x3F00, 0x84, 0x00, 0},
  };
  std::vector<Regs> out;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const uint16_t h = k.Int(0x67, Regs{.ax = 0x4300, .bx = 3}).dx;
    for (const Case& c : kCases) out.push_back(k.Int(0x67, Regs{.ax = c.ax, .dx = h}));
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_EQ(out.size(), std::size(kCases));
  for (size_t i = 0; i < out.size(); ++i) {
    const Case& c = kCases[i];
    EXPECT_EQ(out[i].ah(), c.ah) << c.what;
    EXPECT_EQ(out[i].al(), c.al) << c.what;
    if (c.ah == 0) {
      EXPECT_EQ(out[i].bx, c.bx) << c.what;
    }
  }
}

TEST_F(StandIns, MouseFunctionsByNumber) {
  Regs hidden_state, page, counters, size, unknown;
  // Both start as the opposite of what is expected, so the checks fail if the program never gets
  // to set them.
  bool visible_after_hide = true, visible_after_show = false;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    auto* mouse = pc->Find<standins::MouseDriver>();
    k.Int(0x33, Regs{.ax = 0x0000});
    k.Int(0x33, Regs{.ax = 0x0001});
    visible_after_show = mouse->cursor_visible();
    k.Int(0x33, Regs{.ax = 0x0002});
    visible_after_hide = mouse->cursor_visible();
    k.Int(0x33, Regs{.ax = 0x001D, .bx = 3});
    page = k.Int(0x33, Regs{.ax = 0x001E});
    // Moved from inside the program, so the counters can be read at once. 0Bh returns signed
    // distances, and -7 reads as FFF9h in DX.
    mouse->Move(5, -7);
    counters = k.Int(0x33, Regs{.ax = 0x000B});
    size = k.Int(0x33, Regs{.ax = 0x0015});
    unknown = k.Int(0x33, Regs{.ax = 0x0009, .bx = 0x1234, .cx = 0x5678});
    hidden_state = k.Int(0x33, Regs{.ax = 0x0020, .bx = 0x1234});
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_TRUE(visible_after_show);
  EXPECT_FALSE(visible_after_hide);
  EXPECT_EQ(page.bx, 3);
  EXPECT_EQ(counters.cx, 5);
  EXPECT_EQ(counters.dx, uint16_t(-7));
  EXPECT_GT(size.bx, 0);
  EXPECT_EQ(unknown.ax, 0x0009);  // functions it does not have change nothing
  EXPECT_EQ(unknown.bx, 0x1234);
  EXPECT_EQ(hidden_state.ax, 0x0020);
  EXPECT_EQ(hidden_state.bx, 0x1234);
}

TEST_F(StandIns, MouseFedByTheHostReachesPollingAndTheEventHandler) {
  Regs reset, pos, press, clamp;
  std::vector<Regs> events;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    reset = k.Int(0x33, Regs{.ax = 0x0000});
    // The driver reaches the handler by a far call, hence the RETF. Each call's registers are
    // copied for the checks at the end.
    const FarPtr handler = ctx.AddRoutine("mouse events", [&](Regs& r) {
      events.push_back(r);
      return Exit::Retf();
    });
    // Mask 0003h asks for movement (bit 0) and left button presses (bit 1) only.
    k.Int(0x33, Regs{.ax = 0x000C, .cx = 0x0003, .dx = handler.offset, .es = handler.segment});
    // With the key queue empty the program blocks here and Run returns. The host code below then
    // moves the mouse, and the calls after this line run only once Type supplies a key.
    k.Dos(0x0700);  // wait for a key while the host moves the mouse
    pos = k.Int(0x33, Regs{.ax = 0x0003});
    press = k.Int(0x33, Regs{.ax = 0x0005, .bx = 0});
    // Narrowing the range to 0 to 100 must pull the pointer in at once, from 336 to 100, without
    // another movement.
    k.Int(0x33, Regs{.ax = 0x0007, .cx = 0, .dx = 100});
    clamp = k.Int(0x33, Regs{.ax = 0x0003});
    // A restored state with nonsense in it stays usable.
    const FarPtr junk = *ctx.HeapAlloc(512);
    ctx.machine.mem().Fill(junk, 512, 0);
    k.Int(0x33, Regs{.ax = 0x0017, .dx = junk.offset, .es = junk.segment});
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  auto* mouse = pc->Find<standins::MouseDriver>();
  ASSERT_NE(mouse, nullptr);
  mouse->Move(16, 32);  // two columns right, two rows down
  // Lets the guest take the movement before the button changes, so that the handler sees two
  // separate events.
  pc->machine().RunUntilIdle();
  mouse->SetButtons(0x01);
  pc->machine().RunUntilIdle();
  Type({'x'});
  mouse->Move(1, 1);  // after the restore: no division by a zero ratio
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 2);
  // Reset puts the pointer at 320,100. Across, 16 units of movement make 16 pixels; down, two
  // units make one pixel, so 32 also give 16.
  EXPECT_EQ(pos.cx, 320 + 16);
  EXPECT_EQ(pos.dx, 100 + 16);
  EXPECT_EQ(pos.bx, 1);
  EXPECT_EQ(press.bx, 1);
  EXPECT_EQ(press.cx, 336);
  EXPECT_EQ(clamp.cx, 100);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].ax, 0x01);  // moved
  EXPECT_EQ(events[0].cx, 336);
  EXPECT_EQ(events[1].ax, 0x02);  // left button down
  EXPECT_EQ(events[1].bx, 1);
}

}  // namespace
}  // namespace pc::dos::testing
