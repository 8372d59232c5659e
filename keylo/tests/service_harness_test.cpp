// The resident copy's service entry as another program calls it, and the
// DOS utility unit's search for an executable.
#include <gtest/gtest.h>

#include "keylo/tests/keylo_pc.h"

namespace keylo::testing {
namespace {

TEST(ServiceHarnessTest, RequestsAnswerInAlAndLeaveTheOtherRegisters) {
  KeyloPc run;
  run.Boot();
  run.Type("KEYLO<Enter>CLS<Enter>KCALL<Enter>");
  EXPECT_EQ(run.Row(2), "03 AL=01 same");  // playback was on
  EXPECT_EQ(run.Row(3), "03 AL=00 same");  // and is off now
  EXPECT_EQ(run.Row(4), "04 AL=01 same");  // AL as given: on again
  EXPECT_EQ(run.Row(5), "05 AL=00 same");  // F1 has no macro
  EXPECT_EQ(run.Row(6), "06 AL=00 same");  // StoreOk
  EXPECT_EQ(run.Row(7), "05 AL=01 same");
  EXPECT_EQ(run.Row(8), "06 AL=03 same");  // StoreEmpty
  EXPECT_EQ(run.Row(9), "42 AL=99 same");  // not a request: nothing changes
  // The macro defined from the text types it at the prompt.
  run.Type("CLS<Enter><F1>");
  EXPECT_EQ(run.Row(1), "C:\\>dir");
}

TEST(ServiceHarnessTest, FindExecutableLooksInTheNameTheProgramsDirectoryAndPath) {
  KeyloPc run;
  fs::create_directories(run.drive / "BIN");
  fs::create_directories(run.drive / "TOOLS");
  fs::create_directories(run.drive / "SUB" / "KEYLO.EXE");  // a directory is not the file
  fs::copy_file(run.drive / "KEYLO.EXE", run.drive / "BIN" / "OTHER.EXE");
  fs::copy_file(run.drive / "FINDEXE.EXE", run.drive / "TOOLS" / "FINDEXE.EXE");
  run.Boot();
  struct Case {
    const char* commands;
    const char* line;
  };
  const Case cases[] = {
      {"FINDEXE KEYLO.EXE", "found KEYLO.EXE"},
      // Empty entries and directories without the file are passed over.
      {"CD SUB<Enter>PATH C:\\NOPE;;C:\\BIN<Enter>\\FINDEXE OTHER.EXE", "found C:\\BIN\\OTHER.EXE"},
      // The program's own directory, before PATH.
      {"CD SUB<Enter>PATH C:\\BIN<Enter>C:\\TOOLS\\FINDEXE FINDEXE.EXE", "found C:\\TOOLS\\FINDEXE.EXE"},
      // A directory of that name is not the file.
      {"CD SUB<Enter>PATH ;<Enter>\\FINDEXE KEYLO.EXE", "found C:\\KEYLO.EXE"},
      {"CD SUB<Enter>PATH ;<Enter>\\FINDEXE OTHER.EXE", "not found OTHER.EXE"},
      {"FINDEXE NOSUCH.EXE", "not found NOSUCH.EXE"},
  };
  for (const Case& c : cases) {
    run.Type("CD \\<Enter>CLS<Enter>");
    run.Type(std::string(c.commands) + "<Enter>");
    EXPECT_NE(run.Text().find(std::string("\n") + c.line + "\n"), std::string::npos) << c.commands << "\n" << run.Text();
  }
}

}  // namespace
}  // namespace keylo::testing
