// Built-in commands as DOS users know them: DIR and its switches, COPY's
// joins and reports, PROMPT, DATE, TIME, HELP.
#include "shell/tests/shell_pc.h"

namespace shell::testing {
namespace {

TEST(Dir, NamesTheDriveTheFullPathAndTheFreeSpace) {
  const pc::TempDir d{"shell_d"};
  const fs::path& d_dir = d.path();
  fs::create_directories(d_dir / "DATA");
  std::ofstream(d_dir / "DATA" / "X.TXT") << "12345";
  {
    ShellPc s([&](pc::PcConfig& cfg) { cfg.drives['D'] = pc::DriveConfig{d_dir}; });
    const Lines rows = s.Run("DIR D:\\DATA<Enter>");
    ASSERT_EQ(rows.size(), 12u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[2], " Volume in drive D has no label");
    EXPECT_EQ(rows[3], " Directory of D:\\DATA");
    EXPECT_EQ(rows[7].substr(0, 22), "X        TXT         5");
    EXPECT_EQ(rows[8], "        3 file(s)          5 bytes");
    EXPECT_NE(rows[9].find(" bytes free"), std::string::npos);
    // The same from inside the directory, by a relative name.
    s.Type("D:<Enter>CD DATA<Enter>C:<Enter>");
    EXPECT_EQ(s.Run("DIR D:<Enter>")[3], " Directory of D:\\DATA");
    EXPECT_EQ(s.Run("DIR A:<Enter>"), (Lines{"", "C:\\>DIR A:", "Invalid drive specification", "", "C:\\>"}));
    EXPECT_EQ(s.Run("A:<Enter>"), (Lines{"", "C:\\>A:", "Invalid drive specification", "", "C:\\>"}));
  }
}

TEST(Dir, WideRecursiveAndPaused) {
  ShellPc s;
  for (const char* name : {"A.TXT", "B.TXT", "C.DOC", "SUB/D.TXT"}) s.Write(name, "x");
  Lines rows = s.Run("DIR /W *.TXT<Enter>");
  EXPECT_EQ(rows[5], "A.TXT           B.TXT") << ::testing::PrintToString(rows);
  // A full row of five names stays within the screen's 80 columns: no
  // empty row after it.
  for (const char* name : {"L1.LOG", "L2.LOG", "L3.LOG", "L4.LOG", "L5.LOG", "L6.LOG"}) s.Write(name, "x");
  rows = s.Run("DIR /W *.LOG<Enter>");
  ASSERT_GE(rows.size(), 8u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[5], "L1.LOG          L2.LOG          L3.LOG          L4.LOG          L5.LOG");
  EXPECT_EQ(rows[6], "L6.LOG");
  EXPECT_EQ(rows[7], "        6 file(s)          6 bytes");
  rows = s.Run("DIR *.TXT /S<Enter>");
  const Lines want = {" Directory of C:\\",     "",   "A        TXT         1", "B        TXT         1",
                      "        2 file(s)          2 bytes", "", " Directory of C:\\SUB", "",
                      "D        TXT         1", "        1 file(s)          1 bytes", "", "     Total files listed:",
                      "        3 file(s)          3 bytes"};
  ASSERT_GE(rows.size(), want.size() + 3);
  for (size_t i = 0; i < want.size(); ++i) {
    const std::string got = rows[3 + i].substr(0, want[i].size());
    EXPECT_EQ(got, want[i]) << i;
  }
  // /P: a pause each screenful, then on.
  for (int i = 0; i < 40; ++i) s.Write("F" + std::to_string(i) + ".LOG", "");
  s.Type("CLS<Enter>DIR *.LOG /P<Enter>");
  EXPECT_EQ(s.Last(1), (Lines{"Press any key to continue . . ."}));
  s.Type("<Space>");
  EXPECT_EQ(s.Last(1), (Lines{"Press any key to continue . . ."}));
  EXPECT_NE(s.h->Text().find("(continuing C:\\)"), std::string::npos);
  s.Type("<Space>");
  EXPECT_EQ(s.Last(1), (Lines{"C:\\>"}));
}

TEST(Mem, ResidentProgramsAreThoseNotRunning) {
  ShellPc s;
  // DOS's first process and this interpreter are running, not resident:
  // the listing ends with the largest free block.
  Lines rows = s.Run("MEM<Enter>");
  ASSERT_GE(rows.size(), 3u) << ::testing::PrintToString(rows);
  EXPECT_NE(rows[rows.size() - 3].find("largest free block"), std::string::npos) << ::testing::PrintToString(rows);
  EXPECT_EQ(Lines(rows.end() - 2, rows.end()), (Lines{"", "C:\\>"}));
  // A program that stayed resident is named after it.
  ASSERT_TRUE(pc::dos::WriteExecutable(s.dir / "STAY.EXE", pc::dos::ExeSpec{"STAY", {}}));
  s.Type("STAY<Enter>");
  rows = s.Run("MEM<Enter>");
  ASSERT_GE(rows.size(), 4u) << ::testing::PrintToString(rows);
  EXPECT_NE(rows[rows.size() - 4].find("largest free block"), std::string::npos) << ::testing::PrintToString(rows);
  EXPECT_EQ(Lines(rows.end() - 3, rows.end()), (Lines{"Resident: STAY", "", "C:\\>"}));
}

// SPLIT: shrinks its block, takes a small block behind it and ends, so DOS
// leaves three free blocks side by side.
class Split : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override {
    pc::Regs q = ctx.regs;
    q.ax = 0x4A00;
    q.es = ctx.psp;
    q.bx = 0x100;
    ctx.machine.Int(0x21, q);
    q = ctx.regs;
    q.ax = 0x4800;
    q.bx = 2;
    ctx.machine.Int(0x21, q);
    return 0;
  }
};

// The line of MEM's listing that ends in `label`, as shown.
std::string MemLine(const Lines& rows, const std::string& label) {
  for (const std::string& r : rows)
    if (r.size() > label.size() && r.compare(r.size() - label.size(), label.size(), label) == 0) return r;
  return "(no line " + label + ")";
}

TEST(Mem, LargestFreeBlockIsWhatAProgramCanHave) {
  ShellPc s([](pc::PcConfig& cfg) { cfg.programs.Add("SPLIT", [] { return std::make_shared<Split>(); }); });
  ASSERT_TRUE(pc::dos::WriteExecutable(s.dir / "SPLIT.EXE", pc::dos::ExeSpec{"SPLIT", {}}));
  const Lines before = s.Run("MEM<Enter>");
  // After SPLIT its memory is free again in three blocks that DOS merges
  // when it allocates: the largest block is what it was before.
  s.Type("SPLIT<Enter>");
  const Lines after = s.Run("MEM<Enter>");
  EXPECT_EQ(MemLine(after, "largest free block"), MemLine(before, "largest free block"))
      << ::testing::PrintToString(after);
  EXPECT_GT(std::count_if(after.begin(), after.end(),
                          [](const std::string& r) { return r.find("(free)") != std::string::npos; }),
            std::count_if(before.begin(), before.end(),
                          [](const std::string& r) { return r.find("(free)") != std::string::npos; }));
}

TEST(Copy, JoinsFilesAndCopiesPatterns) {
  ShellPc s;
  s.Write("A.TXT", "one\r\n\x1A");
  s.Write("B.TXT", "two\r\n");
  EXPECT_EQ(s.Run("COPY A.TXT+B.TXT C.TXT<Enter>"),
            (Lines{"", "C:\\>COPY A.TXT+B.TXT C.TXT", "A.TXT", "B.TXT", "        1 file(s) copied", "", "C:\\>"}));
  EXPECT_EQ(s.Read("C.TXT"), "one\r\ntwo\r\n");
  s.Type("COPY A.TXT + B.TXT<Enter>");  // the first one receives the rest
  EXPECT_EQ(s.Read("A.TXT"), "one\r\n\x1Atwo\r\n");
  s.Type("COPY /B C.TXT+B.TXT D.TXT<Enter>COPY *.TXT SUB<Enter>COPY B.TXT *.BAK<Enter>");
  EXPECT_EQ(s.Read("D.TXT"), "one\r\ntwo\r\ntwo\r\n");
  for (const char* name : {"SUB/A.TXT", "SUB/B.TXT", "SUB/C.TXT", "SUB/D.TXT", "B.BAK"})
    EXPECT_TRUE(fs::exists(s.dir / name)) << name;
}

// A copy keeps its source's date and time, as DIR shows them; a joined file
// is a new file and gets the time it was made.
TEST(Copy, ACopyKeepsItsSourcesDateAndTime) {
  ShellPc s;
  s.Write("A.TXT", "one\r\n");
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(s.dir / "A.TXT", old);
  s.Type("COPY A.TXT B.TXT<Enter>COPY A.TXT SUB<Enter>COPY A.TXT+A.TXT C.TXT<Enter>");
  auto seconds_from_old = [&](const char* name) {
    return std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(s.dir / name) - old).count();
  };
  EXPECT_LE(std::abs(seconds_from_old("B.TXT")), 2);
  EXPECT_LE(std::abs(seconds_from_old("SUB/A.TXT")), 2);
  EXPECT_GT(seconds_from_old("C.TXT"), 24 * 3600);
}

TEST(Copy, ABadTargetIsReportedOnce) {
  ShellPc s;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) s.Write(name, "x");
  EXPECT_EQ(s.Run("COPY *.TXT NODIR\\<Enter>"), (Lines{"", "C:\\>COPY *.TXT NODIR\\", "A.TXT", "File creation error",
                                                     "        0 file(s) copied", "", "C:\\>"}));
  EXPECT_EQ(s.Run("COPY *.TXT Q:<Enter>"),
            (Lines{"", "C:\\>COPY *.TXT Q:", "Invalid drive specification", "        0 file(s) copied", "", "C:\\>"}));
  EXPECT_EQ(s.Run("COPY A.TXT A.TXT<Enter>")[2], "File cannot be copied onto itself");
  EXPECT_EQ(s.Run("COPY NONE.TXT X.TXT<Enter>")[2], "File not found - NONE.TXT");
}

// Another spelling of one file is still that file: joining a file to itself
// must not read what it is writing (that grew the file without end).
TEST(Copy, AnotherNameOfTheSameFileIsTheSameFile) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"COPY A.TXT+a.txtx", "Content of destination lost before copy"},
      {"COPY A.TXT+.\\A.TXT", "Content of destination lost before copy"},
      {"COPY A.TXT+B.TXT+A.TXTXYZ", "Content of destination lost before copy"},
      {"COPY A.TXT C:A.TXTX", "File cannot be copied onto itself"},
      {"COPY SUB\\..\\A.TXT A.TXT", "File cannot be copied onto itself"},
  };
  for (const Case& c : cases) {
    ShellPc s;
    s.Write("A.TXT", "one\r\n");
    s.Write("B.TXT", "two\r\n");
    s.Write("SUB/X.TXT", "");
    const Lines rows = s.Run(std::string(c.line) + "<Enter>");
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.says), rows.end()) << c.line << ::testing::PrintToString(rows);
    const size_t size = s.Read("A.TXT").size();  // "one" alone, or joined with "two"
    EXPECT_TRUE(size == 5 || size == 10) << c.line << ": " << size << " bytes";
  }
  // A zero byte ends a name for DOS; a batch line can hold one.
  ShellPc s;
  s.Write("A.TXT", "one\r\n");
  s.Write("J.BAT", std::string("@COPY A.TXT+A.TXT\0\0\5v[T\r\n", 25));
  const Lines rows = s.Run("J<Enter>");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Content of destination lost before copy"), rows.end())
      << ::testing::PrintToString(rows);
  EXPECT_EQ(s.Read("A.TXT").size(), 5u);
}

TEST(Del, ADirectoryMeansAllItsFilesAfterTheQuestion) {
  ShellPc s;
  for (const char* name : {"SUB/A.TXT", "SUB/B.TXT", "C.TXT"}) s.Write(name, "x");
  const Lines asked{"", "C:\\>DEL SUB", "All files in directory will be deleted!", "Are you sure (Y/N)?N", "", "C:\\>"};
  EXPECT_EQ(s.Run("DEL SUB<Enter>N"), asked);
  EXPECT_TRUE(fs::exists(s.dir / "SUB" / "A.TXT"));
  s.Type("DEL SUB\\<Enter>Y");
  EXPECT_FALSE(fs::exists(s.dir / "SUB" / "A.TXT"));
  EXPECT_FALSE(fs::exists(s.dir / "SUB" / "B.TXT"));
  EXPECT_TRUE(fs::is_directory(s.dir / "SUB"));
  EXPECT_TRUE(fs::exists(s.dir / "C.TXT"));
}

// Only a pattern that matches every name asks; one that picks some files
// deletes them at once.
TEST(Del, OnlyAPatternForEveryFileAsks) {
  struct Case {
    const char* pattern;
    bool asks;
  };
  const Case cases[] = {{"*.*", true}, {"????????.???", true}, {"SUB\\*.*", true}, {"*.???", true},
                        {"J*.*", false}, {"*.TXT", false}, {"?.*", false}, {"*", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ShellPc s;
    for (const char* name : {"J1.TXT", "SUB/J2.TXT", "K.TXT", "A"}) s.Write(name, "x");
    const Lines rows = s.Run("DEL " + std::string(c.pattern) + "<Enter>N");
    EXPECT_EQ(rows.size() > 2 && rows[2] == "All files in directory will be deleted!", c.asks);
    const int left = int(fs::exists(s.dir / "J1.TXT")) + int(fs::exists(s.dir / "K.TXT")) + int(fs::exists(s.dir / "A"));
    EXPECT_EQ(left < 3, !c.asks);  // a question answered N deletes nothing
  }
}

TEST(Ren, PatternsRenameEveryFileTheyMatch) {
  ShellPc s;
  for (const char* name : {"ONE.BIN", "TWO.BIN", "KEEP.TXT", "SUB/IN.BIN"}) s.Write(name, name);
  EXPECT_EQ(s.Run("REN *.BIN *.XYZ<Enter>"), (Lines{"", "C:\\>REN *.BIN *.XYZ", "", "C:\\>"}));
  for (const char* name : {"ONE.XYZ", "TWO.XYZ", "KEEP.TXT", "SUB/IN.BIN"}) EXPECT_TRUE(fs::exists(s.dir / name)) << name;
  EXPECT_FALSE(fs::exists(s.dir / "ONE.BIN"));
  // One name to a pattern; a pattern in a directory stays in it.
  s.Type("REN KEEP.TXT ????2.*<Enter>REN SUB\\*.BIN *.OUT<Enter>");
  EXPECT_EQ(s.Read("KEEP2.TXT"), "KEEP.TXT");
  EXPECT_EQ(s.Read("SUB/IN.OUT"), "SUB/IN.BIN");
  // Nothing matched, or a new name that is taken: DOS's one message, the others still renamed.
  EXPECT_EQ(s.Run("REN *.NO *.YES<Enter>")[2], "Duplicate file name or file not found");
  s.Write("ONE.ABC", "taken");
  EXPECT_EQ(s.Run("REN *.XYZ *.ABC<Enter>")[2], "Duplicate file name or file not found");
  EXPECT_EQ(s.Read("ONE.ABC"), "taken");
  EXPECT_EQ(s.Read("TWO.ABC"), "TWO.BIN");
}

TEST(Prompt, DollarCodes) {
  ShellPc s;
  s.Type("MD WORK<Enter>CD WORK<Enter>");
  EXPECT_EQ(s.Run("PROMPT [$N$G$P$Q$L$B$$]$_ok$G<Enter>"),
            (Lines{"", "C:\\WORK>PROMPT [$N$G$P$Q$L$B$$]$_ok$G", "", "[C>C:\\WORK=<|$]", "ok>"}));
  EXPECT_EQ(s.Run("PROMPT<Enter>"), (Lines{"", "[C>C:\\WORK=<|$]", "ok>PROMPT", "", "C:\\WORK>"}));
  EXPECT_EQ(s.Run("PROMPT $V$G<Enter>").back(), "DOS Version 6.22>");
}

TEST(DateTime, ShowAndSet) {
  ShellPc s;
  EXPECT_EQ(s.Run("DATE 12-31-99<Enter>DATE<Enter><Enter>"),
            (Lines{"", "C:\\>DATE 12-31-99", "", "C:\\>DATE", "Current date is Fri 12-31-1999",
                   "Enter new date (mm-dd-yy):", "", "C:\\>"}));
  EXPECT_EQ(s.Run("DATE<Enter>2-30-95<Enter>1-2-2003<Enter>DATE<Enter><Enter>")[4], "Invalid date");
  EXPECT_EQ(s.Run("DATE<Enter><Enter>")[2], "Current date is Thu 01-02-2003");
  s.Type("TIME 1:02p<Enter>");
  EXPECT_EQ(s.Run("TIME<Enter><Enter>")[2].substr(0, 24), "Current time is 13:02:00");
  EXPECT_EQ(s.Run("TIME 25:00<Enter><Enter>")[2], "Invalid time");
}

TEST(Help, ListsTheCommandsAndShowsUsage) {
  ShellPc s;
  s.Type("HELP > HELP.TXT<Enter>");
  const std::string list = s.Read("HELP.TXT");
  EXPECT_EQ(list.substr(0, list.find('\n') + 1), "CALL     Runs a batch file from another one and comes back.\r\n");
  EXPECT_NE(list.find("\r\nDIR      Lists the files in a directory.\r\n"), std::string::npos);
  Lines help = s.Run("HELP dir<Enter>"), slash = s.Run("DIR /?<Enter>");
  help.erase(help.begin(), help.begin() + 2);
  slash.erase(slash.begin(), slash.begin() + 2);
  EXPECT_EQ(help, slash);
  const Lines usage = s.Run("DIR /?<Enter>");
  EXPECT_EQ(usage[2], "Lists the files in a directory.");
  EXPECT_EQ(usage[4], "DIR [drive:][path][name] [/W] [/P] [/S]");
  EXPECT_EQ(s.Run("HELP FROB<Enter>")[2], "No help for FROB: not a built-in command");
}

}  // namespace
}  // namespace shell::testing
