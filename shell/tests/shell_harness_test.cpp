// The command interpreter as a person uses it: keys typed at the prompt of
// the PC model, the screen and the drive read back.
#include "shell/tests/shell_pc.h"

namespace shell::testing {
namespace {

// Checks prompt commands, batch files, file operations and the environment, each test on a ShellPc
// of its own, so nothing carries over between tests. Type returns the whole screen as it stands
// after the keys, older output included. A check can therefore match text from an earlier command
// unless CLS was typed first.
TEST(ShellHarnessTest, PromptAndVersion) {
  ShellPc s;
  EXPECT_NE(s.h->Text().find("C:\\>"), std::string::npos);
  const std::string screen = s.Type("VER<Enter>");
  EXPECT_NE(screen.find("DOS Version 6.22"), std::string::npos) << screen;
  // A new prompt follows, with the cursor after it.
  EXPECT_EQ(s.h->Row(s.h->Cursor().row).substr(0, 4), "C:\\>");
}

// IF ERRORLEVEL n holds when the last exit code is n or higher. After RETCODE 3, level 4 fails,
// level 3 holds and NOT level 3 fails, so only "level three" is printed.
TEST(ShellHarnessTest, BatchFileWithParametersConditionsAndErrorLevel) {
  ShellPc s;
  s.Write("RUN.BAT",
          "@ECHO OFF\r\n"
          "IF EXIST %1 GOTO found\r\n"
          "ECHO no %1\r\n"
          "GOTO end\r\n"
          ":found\r\n"
          "ECHO found %1\r\n"
          "RETCODE 3\r\n"
          "IF ERRORLEVEL 4 ECHO level four\r\n"
          "IF ERRORLEVEL 3 ECHO level three\r\n"
          "IF NOT ERRORLEVEL 3 ECHO below three\r\n"
          ":end\r\n"
          "ECHO done\r\n");
  s.Write("DATA.TXT", "x");
  s.Type("PATH C:\\SUB<Enter>");
  std::string screen = s.Type("RUN DATA.TXT<Enter>");
  EXPECT_NE(screen.find("found DATA.TXT"), std::string::npos) << screen;
  EXPECT_NE(screen.find("level three"), std::string::npos);
  EXPECT_EQ(screen.find("level four"), std::string::npos);
  EXPECT_EQ(screen.find("below three"), std::string::npos);
  EXPECT_NE(screen.find("done"), std::string::npos);
  EXPECT_EQ(screen.find("ECHO found"), std::string::npos);  // echo was off
  // Without CLS, "found DATA.TXT" from the first run would still be on the screen and break the
  // check that "found" is absent.
  screen = s.Type("CLS<Enter>RUN NONE.TXT<Enter>");
  EXPECT_NE(screen.find("no NONE.TXT"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("found"), std::string::npos);
}

TEST(ShellHarnessTest, FileCommandsWorkOnTheDrive) {
  ShellPc s;
  // Ctrl-Z (1Ah) ends a text file for TYPE, so what follows it must not appear. The "i" after the
  // escape is no hex digit; a letter from a to f there would become part of the escape.
  s.Write("a.txt", "hello\r\n\x1Aignored");
  std::string screen = s.Type("TYPE A.TXT<Enter>");
  EXPECT_NE(screen.find("hello"), std::string::npos);
  EXPECT_EQ(screen.find("ignored"), std::string::npos);
  // COPY has to come before REN, which takes the name A.TXT away.
  s.Type("COPY A.TXT SUB<Enter>REN A.TXT B.TXT<Enter>MD NEW<Enter>");
  EXPECT_TRUE(fs::exists(s.dir / "SUB" / "A.TXT"));
  EXPECT_TRUE(fs::exists(s.dir / "B.TXT"));
  EXPECT_TRUE(fs::is_directory(s.dir / "NEW"));
  screen = s.Type("CLS<Enter>DIR<Enter>");
  // The name is padded to eight columns and a space follows, hence eight spaces after "B".
  EXPECT_NE(screen.find("B        TXT"), std::string::npos) << screen;
  EXPECT_NE(screen.find("<DIR>"), std::string::npos);
  s.Type("DEL B.TXT<Enter>RD NEW<Enter>CD SUB<Enter>");
  EXPECT_FALSE(fs::exists(s.dir / "B.TXT"));
  EXPECT_FALSE(fs::exists(s.dir / "NEW"));
  screen = s.Type("CLS<Enter>CD<Enter>");
  EXPECT_NE(screen.find("C:\\SUB"), std::string::npos) << screen;
  screen = s.Type("CLS<Enter>DEL NOTHERE.TXT<Enter>TYPE NOTHERE.TXT<Enter>NOSUCH<Enter>");
  EXPECT_NE(screen.find("File not found"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Bad command or file name"), std::string::npos);
}

TEST(ShellHarnessTest, EnvironmentAndMemory) {
  ShellPc s;
  std::string screen = s.Type("SET GREETING=hi<Enter>SET<Enter>");
  EXPECT_NE(screen.find("GREETING=hi"), std::string::npos) << screen;
  EXPECT_NE(screen.find("COMSPEC="), std::string::npos);
  // CLS removes the SET listing, whose COMSPEC value could itself supply the "COMMAND" looked for
  // below.
  screen = s.Type("CLS<Enter>MEM<Enter>");
  EXPECT_NE(screen.find("bytes free memory"), std::string::npos) << screen;
  EXPECT_NE(screen.find("COMMAND"), std::string::npos);
}

TEST(ShellHarnessTest, SameKeysGiveTheSameScreen) {
  // What the host may change between the runs is held still: the drive's
  // free space (other tests write to the same disk) and the files' times.
  const auto stamp = std::filesystem::file_time_type::clock::now();
  const auto run = [stamp] {
    ShellPc s([](pc::PcConfig& cfg) { cfg.drives['C'].size_limit = 8u << 20; });
    // The times are set once the drive is filled and before DIR prints them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s.dir))
      std::filesystem::last_write_time(entry.path(), stamp);
    return s.Type("VER<Enter>DIR<Enter>");
  };
  const std::string first = run();
  EXPECT_EQ(first, run());
  EXPECT_NE(first.find("bytes free"), std::string::npos) << first;
}

}  // namespace
}  // namespace shell::testing
