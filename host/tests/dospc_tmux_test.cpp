// dospc in a real terminal (tmux): it draws, keys arrive as a PC keyboard
// sends them, the machine menu works, and every way out restores the
// terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/tests/dospc_run_util.h"
#include "pc/program/exe_image.h"

namespace {

using dospc_test::Quote;
using dospc_test::Slurp;
using dospc_test::TempDir;
using dospc_test::Tmux;
using dospc_test::WaitUntil;

// Runs `program` in the pane (its process id in report.pid); afterwards
// its status and the terminal's settings land in `report`.
std::string InPane(const std::string& program, const std::filesystem::path& report,
                   const std::string& cwd = ".") {
  const std::string r = Quote(report.string());
  const std::string start =
      "cd " + Quote(cwd) + " && echo $$ >" + Quote(report.string() + ".pid") + "; exec " + program;
  return "sh -c " + Quote("sh -c " + Quote(start) + " 2>" + Quote(report.string() + ".err") +
                          "; echo status=$? >" + r + ".tmp; stty -a >>" + r + ".tmp; mv " + r +
                          ".tmp " + r + "; sleep 60");
}

// The terminal as a shell expects it: canonical input with echo, the
// normal screen, the cursor shown.
void ExpectRestored(Tmux& t, const std::string& report) {
  EXPECT_NE(report.find(" icanon"), std::string::npos) << report;
  EXPECT_NE(report.find(" echo "), std::string::npos) << report;
  EXPECT_EQ(t.Display("#{alternate_on}"), "0");
  EXPECT_EQ(t.Display("#{cursor_flag}"), "1");
}

std::string FirstRow(Tmux& t) {
  const std::string s = t.Screen();
  return s.substr(0, s.find('\n'));
}

TEST(DospcInTmux, DrawsTheScreenAndThePowerOffKeyRestoresTheTerminal) {
  TempDir dir;
  const auto report = dir / "report.txt";
  Tmux t(dir, InPane(std::string(DOSPC_BINARY) + " --drive C=" + Quote(dir.path().string()), report));
  ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; })) << "no alternate screen";

  t.Keys({"C-]"});
  ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("power off") != std::string::npos; }))
      << t.Screen();
  t.Keys({"p"});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }));
  const std::string r = Slurp(report);
  EXPECT_EQ(r.substr(0, r.find('\n')), "status=0");
  ExpectRestored(t, r);
}

TEST(DospcInTmux, TypedCommandsReachTheCommandInterpreter) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  const auto report = dir / "report.txt";
  // A key script goes first, then what is typed at the terminal.
  Tmux t(dir, InPane(std::string(DOSPC_BINARY) + " --drive C=" + Quote(dir.path().string()) +
                    " --keys " + Quote("echo scripted<Enter>"),
                report));
  ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("\nscripted") != std::string::npos; })) << t.Screen();
  t.Keys({"v", "e", "r", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("DOS Version 6.22") != std::string::npos; }))
      << t.Screen();
  t.Keys({"C-]", "p"});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }));
  ExpectRestored(t, Slurp(report));
}

TEST(DospcInTmux, UntilIdleEndsTheRunAndWritesTheScreen) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  TempDir dir;
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  const auto report = dir / "report.txt", screen = dir / "screen.txt";
  Tmux t(dir, InPane(std::string(DOSPC_BINARY) + " --drive C=" + Quote(dir.path().string()) +
                    " --keys " + Quote("ver<Enter>") + " --until-idle --screen-out " +
                    Quote(screen.string()),
                report));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); })) << t.Screen();
  const std::string r = Slurp(report);
  EXPECT_EQ(r.substr(0, r.find('\n')), "status=0");
  EXPECT_NE(Slurp(screen).find("DOS Version 6.22"), std::string::npos);
  ExpectRestored(t, r);
}

TEST(DospcInTmux, KeysArriveAsThePcKeyboardSendsThem) {
  TempDir dir;
  Tmux t(dir, InPane(std::string(DOSPC_PROBE) + " keys", dir / "report.txt"));
  ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; }));
  // The BIOS key words (INT 16h function 10h) each tmux key gives.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"a", "1E61"},      {"M-`", "2900"},    {"S-F1", "5400"},  {"M-=", "8300"},
      {"M--", "8200"},    {"M-Space", "3920"}, {"C-a", "1E01"},  {"F12", "8600"},
      {"Up", "48E0"},     {"C-Right", "74E0"}, {"Enter", "1C0D"}, {"BSpace", "0E08"},
      {"Escape", "011B"}, {"BTab", "0F00"},   {"!", "0221"},   {"M-x", "2D00"},
  };
  std::string want;
  for (const auto& [key, word] : keys) {
    t.Keys({key});
    want += (want.empty() ? "" : " ") + word;
    ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).rfind(want, 0) == 0; }, 10))
        << "after " << key << ": " << FirstRow(t);
  }
}

TEST(DospcInTmux, MachineMenuPassesItsKeysAndPasteIsTyped) {
  TempDir dir;
  const auto report = dir / "report.txt";
  Tmux t(dir, InPane(std::string(DOSPC_PROBE) + " keys", report));
  ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; }));
  t.Keys({"C-]", "]"});  // the machine key itself, through the menu: Ctrl+]
  ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).rfind("1B1D", 0) == 0; }, 10)) << FirstRow(t);
  t.Keys({"C-]", "Escape"});  // Esc only closes the menu
  t.Paste("Hi");
  ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).rfind("1B1D 2348 1769", 0) == 0; }, 10))
      << FirstRow(t);
  EXPECT_EQ(t.Screen().find("power off"), std::string::npos) << "menu left open";
}

// Signals that end it (and a crash of the host process) leave the terminal
// as it was; the status says which signal it was.
TEST(DospcInTmux, SignalsRestoreTheTerminal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGSEGV}) {
    TempDir dir;
    const auto report = dir / "report.txt";
    Tmux t(dir, InPane(std::string(DOSPC_PROBE) + " keys", report));
    ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; })) << sig;
    const pid_t pid = pid_t(std::stol(Slurp(report.string() + ".pid")));
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); })) << sig;
    const std::string r = Slurp(report);
    EXPECT_EQ(r.substr(0, r.find('\n')), "status=" + std::to_string(128 + sig)) << sig;
    ExpectRestored(t, r);
  }
}

// A program that never reaches an interrupt point: the menu still opens and
// powers off, and a signal still ends dospc; the terminal is given back.
TEST(DospcInTmux, ARunawayProgramStillEndsOnTheMenuAndOnSignals) {
  for (const bool by_menu : {true, false}) {
    TempDir dir;
    const auto report = dir / "report.txt";
    Tmux t(dir, InPane(std::string(DOSPC_PROBE) + " spin", report));
    ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; }));
    ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).rfind("5EE0", 0) == 0; }, 10)) << FirstRow(t);
    t.Keys({"x"});  // from now on it runs without a pause
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (by_menu) {
      t.Keys({"C-]"});
      ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("power off") != std::string::npos; }, 10))
          << t.Screen();
      t.Keys({"p"});
    } else {
      kill(pid_t(std::stol(Slurp(report.string() + ".pid"))), SIGTERM);
    }
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }, 15)) << by_menu;
    const std::string r = Slurp(report);
    EXPECT_EQ(r.substr(0, r.find('\n')), by_menu ? "status=0" : "status=143");
    ExpectRestored(t, r);
  }
}

TEST(DospcInTmux, MenuResetsThePcAndWritesScreenshots) {
  TempDir dir;
  Tmux t(dir, InPane(std::string(DOSPC_PROBE) + " keys", dir / "report.txt", dir.path().string()));
  ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; }));
  t.Keys({"a"});
  ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).rfind("1E61", 0) == 0; }, 10)) << FirstRow(t);

  t.Keys({"C-]", "w"});
  ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("written: dospc-screen-1.txt") != std::string::npos; }))
      << t.Screen();
  const std::string shot = Slurp(dir / "dospc-screen-1.txt");
  EXPECT_EQ(shot.substr(0, shot.find('\n')), "1E61" + std::string(76, ' '));  // the PC's screen, no menu

  EXPECT_EQ(t.Screen().find("power off"), std::string::npos) << "the menu closes after W";
  t.Keys({"C-]", "r"});  // a fresh PC: an empty screen, and keys go to it
  ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).find_first_not_of(' ') == std::string::npos; }, 10))
      << FirstRow(t);
  t.Keys({"b"});
  ASSERT_TRUE(WaitUntil([&] { return FirstRow(t).rfind("3062", 0) == 0; }, 10)) << FirstRow(t);
}

TEST(DospcInTmux, GuestFaultRestoresTheTerminalAndEndsWithStatus70) {
  TempDir dir;
  const auto report = dir / "report.txt";
  Tmux t(dir, InPane(std::string(DOSPC_PROBE) + " fault", report));
  ASSERT_TRUE(WaitUntil([&] { return t.Display("#{alternate_on}") == "1"; }));
  t.Keys({"x"});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }));
  const std::string r = Slurp(report);
  EXPECT_EQ(r.substr(0, r.find('\n')), "status=70");
  ExpectRestored(t, r);
  EXPECT_NE(Slurp(report.string() + ".err").find("machine fault: INT 99h reached 9000:0010"),
            std::string::npos);
}

}  // namespace
