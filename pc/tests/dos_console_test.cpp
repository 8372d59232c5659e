// Console functions through INT 16h and INT 10h: line input with the idle
// call, character input and output, Ctrl-C, redirection of standard output.
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Console = DosFixture;

// Runs small guest programs that call the DOS console functions, then checks the registers they
// got back and the text left in `screen`. A program that wants a key it does not have leaves Run
// in the Idle state; Type then supplies keys and lets it go on, so its results are checked after
// that. Tests that need a key to be waiting already put it in `keys`. A key word holds the scan
// code high and the character low: 1C0Dh is scan code 1Ch with 0Dh.
constexpr uint16_t kBackspace = 0x0E08, kEnter = 0x1C0D, kCtrlC = 0x2E03, kF1 = 0x3B00, kEsc = 0x011B;

TEST_F(Console, LineInputCallsIdleWithInDosOne) {
  std::string line;
  int idle_calls = 0;
  std::vector<uint8_t> indos_seen;
  uint8_t count = 0, terminator = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const Regs in = k.Dos(0x3400);
    const FarPtr indos{in.es, in.bx};
    const Regs old = k.Dos(0x3528);
    const FarPtr prev{old.es, old.bx};
    // 34h gave the address of the InDOS flag and 3528h the old INT 28h handler, both in ES:BX. The
    // hook samples the flag at each idle call and jumps on, which keeps the chain whole.
    const FarPtr hook = ctx.AddRoutine("INT 28h", [&, indos, prev](Regs&) {
      ++idle_calls;
      indos_seen.push_back(ctx.machine.mem().Read8(indos));
      return Exit::JumpTo(prev);
    });
    ctx.machine.SetVector(0x28, hook);
    const FarPtr buf = *ctx.HeapAlloc(16);
    ctx.machine.mem().Write8(buf, 6);  // five characters and the CR
    Regs q;
    q.ax = 0x0A00;
    q.ds = buf.segment;
    q.dx = buf.offset;
    k.Int(0x21, q);
    // The buffer holds its size at 0, the count without the CR at 1 and the text from 2 on, so the
    // CR sits at 2 + count.
    count = ctx.machine.mem().Read8(buf.Plus(1));
    for (uint8_t i = 0; i < count; ++i) line += char(ctx.machine.mem().Read8(buf.Plus(2 + i)));
    terminator = ctx.machine.mem().Read8(buf.Plus(2 + count));
    return 0;
  });
  EXPECT_EQ(Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); }), GuestState::Idle);
  EXPECT_GT(idle_calls, 0);
  // Backspace takes the c, d makes abd, and Esc drops that line. x to v fill the five places, w is
  // refused with a bell, and Enter still fits.
  Type({'a', 'b', 'c', kBackspace, 'd', kEsc, 'x', 'y', 'z', 'u', 'v', 'w', kEnter});
  EXPECT_EQ(line, "xyzuv");  // Esc starts over; the sixth character does not fit
  EXPECT_EQ(count, 5);
  EXPECT_EQ(terminator, 0x0D);
  ASSERT_FALSE(indos_seen.empty());
  for (uint8_t v : indos_seen) EXPECT_EQ(v, 1);
  EXPECT_EQ(screen, "abc\b \bd\\\r\nxyzuv\a\r");
}

TEST_F(Console, TemplateKeysRepeatThePreviousLine) {
  std::vector<std::string> lines;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr buf = *ctx.HeapAlloc(32);
    ctx.machine.mem().Write8(buf, 20);
    ctx.machine.mem().Write8(buf.Plus(1), 0);
    // The same buffer goes into all three calls untouched in between, so a later call finds the
    // previous line there as its template.
    for (int i = 0; i < 3; ++i) {
      Regs q;
      q.ax = 0x0A00;
      q.ds = buf.segment;
      q.dx = buf.offset;
      k.Int(0x21, q);
      std::string s;
      for (uint8_t n = 0; n < ctx.machine.mem().Read8(buf.Plus(1)); ++n)
        s += char(ctx.machine.mem().Read8(buf.Plus(2 + n)));
      lines.push_back(s);
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  Type({'d', 'i', 'r', ' ', 'a', kEnter});
  Type({0x3D00, kEnter});              // F3: all of it again
  // F1 and Right copy one character each, giving di; x takes the place of r, and Enter drops the
  // rest of the template.
  Type({0x3B00, 0x4D00, 'x', kEnter});  // F1, Right: two characters, then typed
  EXPECT_EQ(lines, (std::vector<std::string>{"dir a", "dir a", "dix"}));
}

TEST_F(Console, CharacterFunctions) {
  Regs direct_none, direct_key, ext0, ext1, status_none, echo;
  std::string line;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr s = k.Str("A\tB$");
    Regs q;
    q.ax = 0x0900;
    q.ds = s.segment;
    q.dx = s.offset;
    k.Int(0x21, q);
    k.Dos(0x0200, 0, 0, '!');
    // DL=FFh turns 06h into a read that does not wait. AL goes in as FFh, so the 0 expected later
    // must come from the call.
    direct_none = k.Dos(0x06FF, 0, 0, 0xFF);
    status_none = k.Dos(0x0B00);
    ext0 = k.Dos(0x0700);
    ext1 = k.Dos(0x0700);
    direct_key = k.Dos(0x0600, 0, 0, 0xFF);
    echo = k.Dos(0x0100);
    line = k.Read(0, 20);  // from CON: one line with CR LF
    return 0;
  });
  keys = {};
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  Type({kF1, 'q', 'e', 'h', 'i', kEnter});
  EXPECT_TRUE(direct_none.zf());
  EXPECT_EQ(direct_none.al(), 0);
  EXPECT_EQ(status_none.al(), 0x00);
  EXPECT_EQ(ext0.al(), 0x00);  // extended key: 0, then the scan code
  EXPECT_EQ(ext1.al(), 0x3B);
  EXPECT_FALSE(direct_key.zf());
  EXPECT_EQ(direct_key.al(), 'q');
  EXPECT_EQ(echo.al(), 'e');
  EXPECT_EQ(line, "hi\r\n");
  // The tab runs to column 8, so seven blanks follow the A. The q is missing because 06h does not
  // echo its input, while 01h and the read from CON do.
  EXPECT_EQ(screen, "A       B!ehi\r\n");
}

TEST_F(Console, CtrlCEndsTheProgramUnlessItsHandlerContinues) {
  Regs with_handler;
  int handler_calls = 0;
  AddProgram("A", "A.EXE", [&](ProgramContext& ctx) {
    Calls(ctx).Dos(0x0100);
    ADD_FAILURE() << "Ctrl-C did not end the program";
    return 0;
  });
  AddProgram("B", "B.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    ctx.machine.SetVector(0x23, ctx.AddRoutine("INT 23h", [&](Regs&) {
      ++handler_calls;
      return Exit::Iret();  // go on
    }));
    with_handler = k.Dos(0x0100);
    return 0;
  });
  RunResult a, b;
  // The first Ctrl-C ends A, the second reaches B's handler, and k satisfies the read that goes on
  // after the handler's IRET.
  keys = {kCtrlC, kCtrlC, 'k'};
  Run([&](Machine&, Dos& d) {
    a = d.StartProgram("A.EXE", "");
    b = d.StartProgram("B.EXE", "");
  });
  EXPECT_EQ(a.exit_type, ExitType::CtrlC);
  EXPECT_EQ(b.exit_type, ExitType::Normal);
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(with_handler.al(), 'k');
  EXPECT_EQ(screen, "^C\r\n^C\r\nk");
}

TEST_F(Console, BreakOnChecksEveryCallAndCtrlBreakCountsAsCtrlC) {
  bool after_version = false, after_read = false;
  AddProgram("ON", "ON.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    k.Dos(0x3301, 0, 0, 1);
    keys.push_back(kCtrlC);  // waiting in the buffer when the next call comes
    // The version call does no console input or output, so it notices the waiting key only because
    // 3301h turned the break check on.
    k.Dos(0x3000);
    after_version = true;
    return 0;
  });
  AddProgram("BRK", "BRK.EXE", [&](ProgramContext& ctx) {
    Calls(ctx).Dos(0x0800);
    after_read = true;
    return 0;
  });
  RunResult on, brk;
  Run([&](Machine&, Dos& d) {
    on = d.StartProgram("ON.EXE", "");
    brk = d.StartProgram("BRK.EXE", "");
  });
  Type({0x0000});  // what the BIOS stores for Ctrl-Break
  EXPECT_EQ(on.exit_type, ExitType::CtrlC);
  EXPECT_FALSE(after_version);
  EXPECT_EQ(brk.exit_type, ExitType::CtrlC);
  EXPECT_FALSE(after_read);
}

TEST_F(Console, AWriteToTheConsoleLooksForCtrlCWhenItIsDone) {
  bool second_write = false;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    keys.push_back(kCtrlC);  // waiting in the buffer while the first write runs
    // Both characters appear before ^C because the key is looked for after the output; the program
    // does not get control back from this call.
    k.Write(1, "ab");
    second_write = true;
    k.Write(1, "cd");
    return 0;
  });
  RunResult t;
  Run([&](Machine&, Dos& d) { t = d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(t.exit_type, ExitType::CtrlC);
  EXPECT_FALSE(second_write);
  EXPECT_EQ(screen, "ab^C\r\n");
}

TEST_F(Console, StandardOutputRedirectedToAFile) {
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const Regs f = k.Create("OUT.TXT");
    // 46h makes handle 1 refer to the open file; 09h and 02h write to standard output and so end
    // up there too.
    k.Dos(0x4600, f.ax, 1);
    const FarPtr s = k.Str("to the file$");
    Regs q;
    q.ax = 0x0900;
    q.ds = s.segment;
    q.dx = s.offset;
    k.Int(0x21, q);
    k.Dos(0x0200, 0, 0, '.');
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(ReadFile(drive.path() / "OUT.TXT"), "to the file.");
  EXPECT_EQ(screen, "");
}

}  // namespace
}  // namespace pc::dos::testing
