// Redirection, pipes and COPY CON, typed at the prompt.
#include "shell/tests/shell_pc.h"

namespace shell::testing {
namespace {

// No temporary file of a pipe is left behind.
bool NoPipeFiles(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("PIPE") != std::string::npos) return false;
  return true;
}

TEST(Redirection, OutputToAFileAndAppended) {
  ShellPc s;
  s.Write("A.TXT", "x");
  EXPECT_EQ(s.Run("DIR > LIST.TXT<Enter>"), (Lines{"", "C:\\>DIR > LIST.TXT", "", "C:\\>"}));
  const std::string list = s.Read("LIST.TXT");
  EXPECT_NE(list.find(" Directory of C:\\\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find("A        TXT         1 "), std::string::npos) << list;
  // The listing's own file is listed as DOS writes its entry: when it is closed.
  EXPECT_NE(list.find("LIST     TXT         0 "), std::string::npos) << list;
  s.Type("ECHO one>OUT.TXT<Enter>ECHO two >> OUT.TXT<Enter>");
  EXPECT_EQ(s.Read("OUT.TXT"), "one\r\ntwo \r\n");
}

// A file appended to itself is read up to the end it had when it was opened,
// so it doubles instead of growing until the disk is full.
TEST(Redirection, TypeOrMoreAppendedToTheirOwnFileDoubleIt) {
  ShellPc s([](pc::PcConfig& cfg) { cfg.drives['C'].size_limit = 64 * 1024; });
  s.Write("A.TXT", "hi\r\n");
  s.Write("B.TXT", "ho\r\n");
  EXPECT_EQ(s.Run("MORE << B.TXT >> B.TXT<Enter>TYPE A.TXT >> A.TXT<Enter>"),
            (Lines{"", "C:\\>MORE < B.TXT >> B.TXT", "", "C:\\>TYPE A.TXT >> A.TXT", "", "C:\\>"}));
  EXPECT_EQ(s.Read("A.TXT").size(), 8u);
  EXPECT_EQ(s.Read("B.TXT").size(), 8u);
}

// TAIL: keeps the command tail it was started with (PSP:80h, its length
// byte first) for the test to read.
class Tail : public pc::dos::NativeProgram {
 public:
  explicit Tail(std::vector<std::string>& seen) : seen_(seen) {}
  int Main(pc::dos::ProgramContext& ctx) override {
    const pc::Memory& mem = ctx.machine.mem();
    const uint8_t length = mem.Read8(pc::FarPtr{ctx.psp, 0x80});
    std::string tail;
    for (uint16_t i = 0; i < length; ++i) tail.push_back(char(mem.Read8(pc::FarPtr{ctx.psp, uint16_t(0x81 + i)})));
    seen_.push_back(tail);
    return 0;
  }

 private:
  std::vector<std::string>& seen_;
};

TEST(Redirection, AProgramsTailEndsWhereTheRedirectionStood) {
  std::vector<std::string> seen;
  ShellPc s([&](pc::PcConfig& cfg) { cfg.programs.Add("TAIL", [&] { return std::make_shared<Tail>(seen); }); });
  pc::dos::ExeSpec exe;
  exe.program = "TAIL";
  ASSERT_TRUE(pc::dos::WriteExecutable(s.dir / "TAIL.EXE", exe));
  s.Write("IN.TXT", "");
  struct Case {
    const char* line;
    const char* tail;
  };
  const Case cases[] = {
      {"TAIL one two > OUT.TXT", " one two"},
      {"TAIL one two>OUT.TXT", " one two"},
      {"TAIL one  two  >>  OUT.TXT", " one  two"},
      {"TAIL one << IN.TXT two", " one  two"},  // "<<" types "<"
      {"TAIL > OUT.TXT", ""},
      {"TAIL one | MORE", " one"},
      {"IF a==a TAIL one > OUT.TXT", " one"},
      {"FOR %x IN (one) DO TAIL %x > OUT.TXT", " one"},
      {"TAIL one two ", " one two "},  // no redirection: the tail as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    s.Type(std::string(c.line) + "<Enter>");
    EXPECT_EQ(seen, std::vector<std::string>{c.tail});
  }
}

TEST(Redirection, InputFromAFile) {
  ShellPc s;
  s.Write("IN.TXT", "first\r\nsecond\r\n");
  EXPECT_EQ(s.Run("MORE << IN.TXT<Enter>"), (Lines{"", "C:\\>MORE < IN.TXT", "first", "second", "", "C:\\>"}));
  EXPECT_EQ(s.Run("MORE << NONE.TXT<Enter>"), (Lines{"", "C:\\>MORE < NONE.TXT", "File not found", "", "C:\\>"}));
}

TEST(Redirection, APipeIntoMorePausesEachScreenful) {
  ShellPc s;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "row " + std::to_string(i) + "\r\n";
  s.Write("LIST.TXT", text);
  s.Type("CLS<Enter>TYPE LIST.TXT | MORE<Enter>");
  // A screenful less one row, then the question on the last row.
  EXPECT_EQ(s.h->Cursor().row, 24);
  EXPECT_EQ(s.Last(3), (Lines{"row 23", "row 24", "-- More --"}));
  s.Type("<Space>");
  EXPECT_EQ(s.Last(4), (Lines{"row 29", "row 30", "", "C:\\>"}));
  EXPECT_TRUE(NoPipeFiles(s.dir));
}

TEST(Redirection, PipesChainAndCtrlCInMoreEndsThem) {
  ShellPc s;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "row " + std::to_string(i) + "\r\n";
  s.Write("LIST.TXT", text);
  s.Type("TYPE LIST.TXT | MORE | MORE<Enter>");
  EXPECT_EQ(s.Last(1), (Lines{"-- More --"}));
  s.Type("<Ctrl+C>");
  EXPECT_EQ(s.Last(3), (Lines{"-- More --^C", "", "C:\\>"}));
  EXPECT_TRUE(NoPipeFiles(s.dir));
  // Standard output is the screen again.
  EXPECT_EQ(s.Run("ECHO back<Enter>"), (Lines{"", "C:\\>ECHO back", "back", "", "C:\\>"}));
}

TEST(Redirection, APipeOnAWriteProtectedDriveKeepsItsFilesOnC) {
  const pc::TempDir ro_dir{"shell_ro"};
  const fs::path& ro = ro_dir.path();
  {
    ShellPc s([&](pc::PcConfig& cfg) { cfg.drives['D'] = pc::DriveConfig{ro, false, true}; });
    EXPECT_EQ(s.Run("D:<Enter>ECHO piped | MORE<Enter>C:<Enter>"),
              (Lines{"", "C:\\>D:", "", "D:\\>ECHO piped | MORE", "piped", "", "D:\\>C:", "", "C:\\>"}));
    EXPECT_TRUE(fs::is_empty(ro));
    EXPECT_TRUE(NoPipeFiles(s.dir));
  }
}

TEST(Redirection, SyntaxErrors) {
  ShellPc s;
  for (const char* line : {"DIR ><Enter>", "DIR |<Enter>", "| DIR<Enter>"}) {
    SCOPED_TRACE(line);
    s.Type(line);
    EXPECT_EQ(s.Last(3)[0], "Syntax error");
  }
}

TEST(CopyCon, TypedTextUpToCtrlZBecomesAFile) {
  ShellPc s;
  const Lines rows = s.Run("COPY CON NOTE.TXT<Enter>hello<Enter>world<Enter><Ctrl+Z><Enter>");
  EXPECT_EQ(rows, (Lines{"", "C:\\>COPY CON NOTE.TXT", "hello", "world", "^Z", "        1 file(s) copied", "",
                         "C:\\>"}));
  EXPECT_EQ(s.Read("NOTE.TXT"), "hello\r\nworld\r\n");
}

TEST(CopyCon, CtrlCCancelsAndTheSessionGoesOn) {
  ShellPc s;
  const Lines rows = s.Run("COPY CON NOTE.TXT<Enter>hel<Ctrl+C>");
  EXPECT_EQ(rows, (Lines{"", "C:\\>COPY CON NOTE.TXT", "hel^C", "", "C:\\>"}));
  EXPECT_FALSE(fs::exists(s.dir / "NOTE.TXT"));  // a copy broken off leaves no part of a file
  EXPECT_EQ(s.Run("VER<Enter>")[3], "DOS Version 6.22");
  // Joined, with a file that was there before receiving the rest: it stays.
  s.Write("OLD.TXT", "old\r\n");
  s.Type("COPY OLD.TXT+CON<Enter>new<Ctrl+C>");
  EXPECT_EQ(s.Read("OLD.TXT"), "old\r\n");
}

}  // namespace
}  // namespace shell::testing
