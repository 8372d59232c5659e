// The interpreter as the session of the PC: EXIT powers off, files of x86
// code are refused without ending the session.
#include "shell/tests/shell_pc.h"

namespace shell::testing {
namespace {

// A small MZ image of real x86 code (MOV AX,4C00h; INT 21h), bound to no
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
  f += std::string("\xB8\x00\x4C\xCD\x21", 5);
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

TEST(Session, X86ProgramsAreRefusedAndTheSessionGoesOn) {
  ShellPc s;
  s.Write("RELOCS.EXE", X86Exe());
  s.Write("TINY.COM", std::string("\xB4\x4C\xCD\x21", 4));
  const Lines rows = s.Run("RELOCS<Enter>IF ERRORLEVEL 1 ECHO level one<Enter>TINY.COM<Enter>");
  EXPECT_EQ(rows, (Lines{"", "C:\\>RELOCS", "Cannot run RELOCS.EXE: this PC runs only the programs of this system",
                         "", "C:\\>IF ERRORLEVEL 1 ECHO level one", "level one", "", "C:\\>TINY.COM",
                         "Cannot run TINY.COM: this PC runs only the programs of this system", "", "C:\\>"}));
  EXPECT_EQ(s.h->state(), pc::GuestState::Idle);
}

}  // namespace
}  // namespace shell::testing
