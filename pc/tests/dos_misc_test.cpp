// Smaller DOS calls where the misc probe cannot show them: handles beyond
// the PSP's 20 given back when the program ends, temporary files, true
// names of devices and missing drives, the printer character, the country
// information's case map and allocation information of a missing drive.
#include <string>
#include <vector>

#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Misc = DosFixture;

TEST_F(Misc, HandlesBeyondTwentyWorkAndAreClosedWhenTheProgramEnds) {
  WriteFile(drive / "F.DAT", "f");
  int opened[2] = {};
  Regs shrink_over_open{}, grow{};
  for (int run = 0; run < 2; ++run) {
    const std::string name = "T" + std::to_string(run);
    // The program body runs later, inside Run, so run is captured by value; a reference would name
    // a loop variable that is gone by then.
    AddProgram(name, name + ".EXE", [&, run](ProgramContext& ctx) {
      Calls k(ctx);
      // Keeps 1000h paragraphs (64 KB) and gives back the rest, so that DOS has free memory for a
      // handle table larger than the 20 entries inside the PSP.
      k.Dos(0x4A00, 0x1000);
      grow = k.Dos(0x6700, 34);
      while (!k.Open("F.DAT", 0).cf()) ++opened[run];
      // Asked while 34 handles are open, so a limit of 20 would cut off open ones; the call has to
      // fail with 04h, too many open files.
      if (run == 0) shrink_over_open = k.Dos(0x6700, 20);
      return 0;  // ends with every handle open
    });
  }
  Run([](Machine&, Dos& d) {
    d.StartProgram("T0.EXE", "");
    d.StartProgram("T1.EXE", "");
  });
  EXPECT_FALSE(grow.cf());
  EXPECT_EQ(opened[0], 29);  // 34 handles, 5 of them standard
  EXPECT_EQ(opened[1], 29);  // the first program's went back to the system file table
  EXPECT_TRUE(shrink_over_open.cf());
  EXPECT_EQ(shrink_over_open.ax, 0x04);
}

TEST_F(Misc, NamesTemporaryFilesDevicesAndTrueNames) {
  fs::create_directory(drive / "TMP");
  std::string temp_name, true_dev, true_rel, printed;
  Regs temp{}, no_dir{}, bad_drive{};
  config.spool_dir = drive / "SPOOL";
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Memory& m = ctx.machine.mem();
    const FarPtr buf = *ctx.HeapAlloc(128);
    m.WriteAsciiz(buf, "C:\\TMP\\");
    Regs q;
    q.ax = 0x5A00;
    q.ds = buf.segment;
    q.dx = buf.offset;
    temp = k.Int(0x21, q);
    // 5Ah appends the name it made to the path in place, so the caller's buffer now holds the full
    // name.
    temp_name = m.ReadAsciiz(buf);
    k.Dos(0x3E00, temp.ax);
    // q was not changed by the call and still points at buf, so rewriting the text is enough to
    // try a missing directory, which gives error 03h.
    m.WriteAsciiz(buf, "C:\\NODIR\\");
    no_dir = k.Int(0x21, q);
    // The relative name below is resolved from C:\TMP: the two dots go up to the root, tmp comes
    // back down and the single dot drops out, which leaves C:\TMP\A.TXT.
    k.WithName(0x3B00, "TMP");
    auto truename = [&](std::string_view path, Regs* out) {
      const FarPtr from = k.Str(path), to = *ctx.HeapAlloc(128);
      Regs t;
      t.ax = 0x6000;
      t.ds = from.segment;
      t.si = from.offset;
      t.es = to.segment;
      t.di = to.offset;
      t = k.Int(0x21, t);
      if (out) *out = t;
      return m.ReadAsciiz(to);
    };
    true_dev = truename("prn", nullptr);
    true_rel = truename("..\\tmp\\.\\a.txt", nullptr);
    truename("Q:X", &bad_drive);
    for (char c : std::string("P\r\n")) k.Dos(0x0500, 0, 0, uint8_t(c));
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_FALSE(temp.cf());
  ASSERT_EQ(temp_name.size(), std::string("C:\\TMP\\").size() + 8);
  EXPECT_EQ(temp_name.substr(0, 7), "C:\\TMP\\");
  EXPECT_TRUE(fs::exists(drive / "TMP" / temp_name.substr(7)));
  EXPECT_TRUE(no_dir.cf());
  EXPECT_EQ(no_dir.ax, 0x03);
  // A device name has a forward slash after the drive, and the current directory TMP does not
  // appear in it.
  EXPECT_EQ(true_dev, "C:/PRN");
  EXPECT_EQ(true_rel, "C:\\TMP\\A.TXT");
  EXPECT_TRUE(bad_drive.cf());
  EXPECT_EQ(bad_drive.ax, 0x0F);
  EXPECT_EQ(ReadFile(drive / "SPOOL" / "PRN.TXT"), "P\r\n");
}

TEST_F(Misc, TheCaseMapUpperCasesAndAMissingDriveHasNoAllocationInfo) {
  std::vector<uint8_t> mapped;
  uint8_t missing_al = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr info = *ctx.HeapAlloc(64);
    Regs q;
    q.ax = 0x3800;
    q.ds = info.segment;
    q.dx = info.offset;
    k.Int(0x21, q);
    // Offset 12h of the country information holds a far pointer to the case map routine, which
    // takes the character in AL and answers in AL.
    const FarPtr map = ctx.machine.mem().ReadFar(info.Plus(0x12));
    for (uint8_t c : {uint8_t('a'), uint8_t('Z'), uint8_t(0x81)}) {
      Regs call = ctx.machine.CallerRegs();
      call.ax = c;
      ctx.machine.CallFar(map, call);
      mapped.push_back(call.al());
    }
    // DL counts drives from 1 for A:, so 17 asks for Q:.
    missing_al = k.Dos(0x1C00, 0, 0, 17).al();
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(mapped, (std::vector<uint8_t>{'A', 'Z', 0x9A}));
  EXPECT_EQ(missing_al, 0xFF);
}

}  // namespace
}  // namespace pc::dos::testing
