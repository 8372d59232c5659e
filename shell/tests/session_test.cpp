// The interpreter as the session of the PC: EXIT powers off, files of x86
// code run beside the native programs.
#include "shell/tests/shell_pc.h"

namespace shell::testing {
namespace {

// A small MZ image of real x86 code (MOV AX,4C01h; INT 21h), bound to no
// native program.
std::string X86Exe() {
  std::string f(32, '\0');
  f[0] = 'M', f[1] = 'Z';
  f[2] = 37;        // bytes in the last page
  f[4] = 1;         // one page
  f[8] = 2;         // header paragraphs
  f[10] = 0x10;     // min extra
  f[12] = char(0xFF), f[13] = char(0xFF);
  f[16] = 0x00, f[17] = 0x01;  // SP
  f += std::string("\xB8\x01\x4C\xCD\x21", 5);
  return f;
}

TEST(Session, ExitAtTheTopLevelPowersOff) {
  ShellPc s;
  s.Type("RETCODE 4<Enter>");
  ASSERT_TRUE(s.h->Type("EXIT<Enter>"));
  EXPECT_EQ(s.h->state(), pc::GuestState::Off);
}

TEST(Session, ExitFromASecondInterpreterReturnsToTheFirst) {
  ShellPc s;
  s.Type("COMMAND<Enter>");
  s.Type("EXIT<Enter>");
  EXPECT_EQ(s.h->state(), pc::GuestState::Idle);
  EXPECT_EQ(s.Last(1), (Lines{"C:\\>"}));
}

TEST(Session, X86ProgramsRunAndTheSessionGoesOn) {
  ShellPc s;
  s.Write("RELOCS.EXE", X86Exe());
  // MOV DX,010Ch; MOV AH,09h; INT 21h; MOV AX,4C03h; INT 21h; "tiny ran$"
  s.Write("TINY.COM", std::string("\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x03\x4C\xCD\x21tiny ran\r\n$", 23));
  const Lines rows = s.Run("RELOCS<Enter>IF ERRORLEVEL 1 ECHO level one<Enter>TINY.COM<Enter>"
                           "IF ERRORLEVEL 3 ECHO level three<Enter>");
  EXPECT_EQ(rows, (Lines{"", "C:\\>RELOCS", "", "C:\\>IF ERRORLEVEL 1 ECHO level one", "level one", "",
                         "C:\\>TINY.COM", "tiny ran", "", "C:\\>IF ERRORLEVEL 3 ECHO level three", "level three",
                         "", "C:\\>"}));
  EXPECT_EQ(s.h->state(), pc::GuestState::Idle);
}

TEST(Session, AProgramThisPcDoesNotHaveIsRefusedAndTheSessionGoesOn) {
  ShellPc s;
  pc::dos::ExeSpec exe;
  exe.program = "NOSUCH";
  ASSERT_TRUE(pc::dos::WriteExecutable(s.dir / "NOSUCH.EXE", exe));
  EXPECT_EQ(s.Run("NOSUCH<Enter>ECHO hi<Enter>"),
            (Lines{"", "C:\\>NOSUCH", "Cannot run NOSUCH.EXE: this PC runs only the programs of this system", "",
                   "C:\\>ECHO hi", "hi", "", "C:\\>"}));
  EXPECT_EQ(s.h->state(), pc::GuestState::Idle);
}

TEST(Session, AProgramOnAnInvalidInstructionEndsAndTheSessionGoesOn) {
  ShellPc s;
  s.Write("X.COM", "hello\r\n");  // a text file run as a program
  EXPECT_EQ(s.Run("X<Enter>IF ERRORLEVEL 255 ECHO ended<Enter>"),
            (Lines{"", "C:\\>X", "Invalid instruction at 03C1:001D: program ended", "",
                   "C:\\>IF ERRORLEVEL 255 ECHO ended", "ended", "", "C:\\>"}));
  EXPECT_EQ(s.h->state(), pc::GuestState::Idle);
}

TEST(Session, CtrlCAndCtrlBreakAtThePromptCancelTheLine) {
  for (const char* key : {"<Ctrl+C>", "<Break>"}) {
    SCOPED_TRACE(key);
    ShellPc s;
    const Lines rows = s.Run(std::string("DIR NOTHING") + key + "VER<Enter>");
    EXPECT_EQ(rows, (Lines{"", "C:\\>DIR NOTHING^C", "", "C:\\>VER", "", "DOS Version 6.22", "", "C:\\>"}));
  }
}

TEST(Session, CtrlCInPauseEndsItAtThePromptAndAsksInABatchFile) {
  ShellPc s;
  EXPECT_EQ(s.Run("PAUSE<Enter><Ctrl+C>"),
            (Lines{"", "C:\\>PAUSE", "Press any key to continue . . .^C", "", "C:\\>"}));
  s.Write("P.BAT", "@ECHO OFF\r\nPAUSE\r\nECHO after\r\n");
  // No: the batch file goes on. Yes: it ends there.
  EXPECT_EQ(s.Run("P<Enter><Ctrl+C>N"),
            (Lines{"", "C:\\>P", "Press any key to continue . . .^C", "Terminate batch job (Y/N)? N", "after", "",
                   "C:\\>"}));
  EXPECT_EQ(s.Run("P<Enter><Ctrl+C>Y"),
            (Lines{"", "C:\\>P", "Press any key to continue . . .^C", "Terminate batch job (Y/N)? Y", "", "C:\\>"}));
}

TEST(Session, CtrlCEndsAProgramAndInABatchFileAsksAfterIt) {
  ShellPc s;
  // At the prompt: the program ends, the interpreter goes on.
  EXPECT_EQ(s.Run("GETKEY<Enter><Ctrl+C>"), (Lines{"", "C:\\>GETKEY", "^C", "", "C:\\>"}));
  s.Write("TWO.BAT", "@ECHO OFF\r\nGETKEY\r\nECHO after\r\n");
  EXPECT_EQ(s.Run("TWO<Enter><Ctrl+C>N"),
            (Lines{"", "C:\\>TWO", "^C", "Terminate batch job (Y/N)? N", "after", "", "C:\\>"}));
  EXPECT_EQ(s.Run("TWO<Enter><Ctrl+C>Y"), (Lines{"", "C:\\>TWO", "^C", "Terminate batch job (Y/N)? Y", "", "C:\\>"}));
  // A key that is no Ctrl-C reaches the program.
  EXPECT_EQ(s.Run("GETKEY<Enter>A<Enter>IF ERRORLEVEL 65 ECHO A<Enter>").back(), "C:\\>");
  EXPECT_EQ(s.Last(4)[1], "A");
}

TEST(Session, CtrlCStopsALongType) {
  ShellPc s;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
  s.Write("BIG.TXT", text);
  s.Type("TYPE BIG.TXT<Enter><Ctrl+C>");
  const Lines last = s.Last(3);
  EXPECT_EQ(last[1], "");
  EXPECT_EQ(last[2], "C:\\>");
  EXPECT_NE(last[0].find("^C"), std::string::npos) << last[0];
  EXPECT_EQ(s.h->Text().find("line 19999"), std::string::npos);  // it never got there
}

// Two links in a directory that lead back to it make a tree that doubles at
// every level down to the longest path DOS takes (2^11 directories here):
// DIR /S must take virtual time for each, so Ctrl-C ends it soon.
TEST(Session, CtrlCStopsADirOfATreeOfLinks) {
  ShellPc s;
  const fs::path deep = s.dir / "DEEPER01" / "DEEPER02" / "DEEPER03";
  fs::create_directories(deep);
  fs::create_symlink(".", deep / "L1");
  fs::create_symlink(".", deep / "L2");
  s.Type("CD DEEPER01\\DEEPER02\\DEEPER03<Enter>DIR /S >\\OUT.TXT<Enter><wait 10><Ctrl+C>");
  EXPECT_EQ(s.Last(2), (Lines{"", "C:\\DEEPER01\\DEEPER02\\DEEPER03>"}));
  const std::string out = s.Read("OUT.TXT");
  EXPECT_GT(out.size(), 0u);
  EXPECT_EQ(out.find("bytes free"), std::string::npos);  // broken off before the end
}

TEST(Session, CtrlCStopsALongDirAndACopyOfManyFiles) {
  ShellPc s;
  constexpr int kFiles = 400;
  s.h->key_gap_ms = 1;  // Ctrl-C close behind the Enter
  fs::create_directories(s.dir / "MANY");
  for (int i = 0; i < kFiles; ++i) s.Write("MANY/F" + std::to_string(i) + ".TXT", "x");
  s.Type("DIR MANY<Enter><Ctrl+C>");
  EXPECT_EQ(s.Last(2), (Lines{"", "C:\\>"}));
  EXPECT_EQ(s.h->Text().find("bytes free"), std::string::npos);  // it never got to the end
  s.Type("MD OUT<Enter>COPY MANY\\*.* OUT<Enter><Ctrl+C>");
  EXPECT_EQ(s.Last(2), (Lines{"", "C:\\>"}));
  EXPECT_EQ(s.h->Text().find("file(s) copied"), std::string::npos);
  const auto copied = std::distance(fs::directory_iterator(s.dir / "OUT"), fs::directory_iterator());
  EXPECT_GT(copied, 0);
  EXPECT_LT(copied, kFiles);
}

TEST(Session, ARunawayBatchLoopAnswersCtrlCAndCtrlBreak) {
  // With its input from a file too: the console is where Ctrl-C comes from.
  for (const char* line : {"LOOP", "LOOP << IN.TXT"})
  for (const char* key : {"<Ctrl+C>", "<Break>"}) {
    SCOPED_TRACE(std::string(line) + " " + key);
    ShellPc s;
    s.Write("LOOP.BAT", "@ECHO OFF\r\n:L\r\nGOTO L\r\n");
    s.Write("IN.TXT", "x\r\n");
    const double before = pc::CyclesToMs(s.h->machine().Now());
    s.Type(std::string(line) + "<Enter><wait 300>" + key);
    EXPECT_EQ(s.Last(1), (Lines{"Terminate batch job (Y/N)?"}));
    // Virtual time went on while the loop ran: the PC was never stuck.
    EXPECT_GT(pc::CyclesToMs(s.h->machine().Now()) - before, 300);
    s.Type("Y");
    EXPECT_EQ(s.Last(3), (Lines{"Terminate batch job (Y/N)? Y", "", "C:\\>"}));
  }
}

// ARM: sets a flag of the test and ends.
class Arm : public pc::dos::NativeProgram {
 public:
  explicit Arm(bool& flag) : flag_(flag) {}
  int Main(pc::dos::ProgramContext&) override {
    flag_ = true;
    return 0;
  }

 private:
  bool& flag_;
};

// A Ctrl-C that reaches the keyboard service from a hook on INT 16h (a macro
// player typing it, say), not from the BIOS's buffer, breaks a batch file too.
TEST(Session, ABatchFileAnswersACtrlCThatAKeyboardHookGives) {
  bool armed = false;
  ShellPc s([&](pc::PcConfig& cfg) { cfg.programs.Add("ARM", [&] { return std::make_shared<Arm>(armed); }); });
  pc::dos::ExeSpec exe;
  exe.program = "ARM";
  ASSERT_TRUE(pc::dos::WriteExecutable(s.dir / "ARM.EXE", exe));
  pc::RoutineHandle hook;
  pc::Machine& m = s.h->machine();
  m.WithBaton([&] {
    const pc::FarPtr at{0xF000, 0x0100}, previous = m.Vector(0x16);
    hook = m.Register(at, "test", "INT 16h with a Ctrl-C of its own", [&armed, previous](pc::Regs& r) {
      if (!armed) return pc::Exit::JumpTo(previous);
      if (r.ah() == 0x01 || r.ah() == 0x11) {
        r.SetFlag(pc::flag::Interrupt, true);
        r.set_zf(false);
        r.ax = 0x2E03;
        return pc::Exit::Retf2();
      }
      if (r.ah() != 0x00 && r.ah() != 0x10) return pc::Exit::JumpTo(previous);
      armed = false;
      r.ax = 0x2E03;
      return pc::Exit::Iret();
    });
    m.SetVector(0x16, at);
  });
  s.Write("T.BAT", "@ECHO OFF\r\nARM\r\nECHO not reached\r\n");
  EXPECT_EQ(s.Run("T<Enter>"), (Lines{"", "C:\\>T", "^C", "Terminate batch job (Y/N)?"}));
  s.Type("Y");
  EXPECT_EQ(s.Last(3), (Lines{"Terminate batch job (Y/N)? Y", "", "C:\\>"}));
}

TEST(Session, ARunawayBatchLoopEndsWhenThePcIsPoweredOff) {
  ShellPc s;
  s.Write("LOOP.BAT", ":L\r\nGOTO L\r\n");
  // The keys only go on their way: Type would run the loop for its whole budget.
  for (const pc::ScriptEvent& e : pc::ParseKeyScript("LOOP<Enter>").events)
    s.h->KeyChange(e.key, e.kind == pc::ScriptEvent::Kind::Press);
  EXPECT_EQ(s.h->RunUntilIdle(200), pc::GuestState::Budget);  // busy, and it gives the PC back
  s.h->PowerOff();
  EXPECT_EQ(s.h->state(), pc::GuestState::Off);
}

TEST(Session, EchoOffEndsWithTheBatchFile) {
  ShellPc s;
  s.Write("QUIET.BAT", "@ECHO OFF\r\nECHO inside\r\n");
  EXPECT_EQ(s.Run("QUIET<Enter>"), (Lines{"", "C:\\>QUIET", "inside", "", "C:\\>"}));
  EXPECT_EQ(s.Run("ECHO<Enter>"), (Lines{"", "C:\\>ECHO", "ECHO is on", "", "C:\\>"}));
}

TEST(Session, TheLineTemplateCopiesFromThePreviousLine) {
  ShellPc s;
  // F3: the whole previous line; F1 and Right: one character each.
  EXPECT_EQ(s.Run("ECHO hello<Enter><F3><Enter><F1><F1><Right><Right><Right>i<Enter>"),
            (Lines{"", "C:\\>ECHO hello", "hello", "", "C:\\>ECHO hello", "hello", "", "C:\\>ECHO i", "i", "",
                   "C:\\>"}));
}

}  // namespace
}  // namespace shell::testing
