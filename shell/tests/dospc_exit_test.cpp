// EXIT at the prompt of dospc itself: the PC powers off and dospc ends with
// status 0, headless and in a terminal (tmux), even after a program failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/tests/dospc_run_util.h"
#include "pc/program/exe_image.h"

namespace {

using dospc_test::Quote;
using dospc_test::RunDospc;
using dospc_test::Slurp;
using dospc_test::TempDir;
using dospc_test::WaitUntil;

// A drive with the interpreter, the help compiler (which fails on a missing
// source) and a file of x86 code (which prints "tiny ran").
void MakeDrive(const TempDir& dir) {
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "HLPCOMP.EXE", pc::dos::ExeSpec{"HLPCOMP", {}}));
  // MOV DX,010Ch; MOV AH,09h; INT 21h; MOV AX,4C00h; INT 21h; "tiny ran$"
  std::ofstream(dir / "TINY.COM", std::ios::binary)
      << std::string("\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x00\x4C\xCD\x21tiny ran\r\n$", 23);
}

TEST(DospcExit, HeadlessEndsWithStatusZero) {
  TempDir dir;
  MakeDrive(dir);
  const std::string base = std::string(DOSPC_BINARY) + " --headless --clock manual --drive C=" +
                           Quote(dir.path().string()) + " --keys ";
  // Without EXIT the run ends at the prompt with the failed program's code...
  const int failed = RunDospc(base + Quote("HLPCOMP NOSUCH<Enter>") + " --until-idle", dir).status;
  if (failed == 0) GTEST_SKIP() << "this build's help compiler does not fail on a missing source";
  // ...with EXIT the PC powers off and dospc ends with 0.
  const auto r = RunDospc(base + Quote("HLPCOMP NOSUCH<Enter>EXIT<Enter>") + " --max-seconds 600", dir);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(DospcExit, InATerminalEndsWithStatusZero) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  MakeDrive(dir);
  const auto report = dir / "report.txt";
  const std::string r = Quote(report.string());
  const std::string run = std::string(DOSPC_BINARY) + " --drive C=" + Quote(dir.path().string());
  dospc_test::Tmux t(dir, "sh -c " + Quote(run + "; echo status=$? >" + r + ".tmp; mv " + r + ".tmp " + r +
                                               "; sleep 60"));
  ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("C:\\>") != std::string::npos; })) << t.Screen();
  t.Keys({"T", "I", "N", "Y", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return t.Screen().find("tiny ran") != std::string::npos; })) << t.Screen();
  t.Keys({"E", "X", "I", "T", "Enter"});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); })) << t.Screen();
  EXPECT_EQ(Slurp(report), "status=0\n");
}

}  // namespace
