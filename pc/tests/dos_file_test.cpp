// Files on a drive backed by a host directory: mixed-case host names, the
// handle calls, directory search, devices, and no way out of the drive.
#include <unistd.h>

#include <algorithm>

#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Files = DosFixture;

TEST_F(Files, HandleCallsOnMixedCaseHostNames) {
  WriteFile(drive.path() / "ReadMe.Txt", "hello, world");
  fs::create_directory(drive.path() / "SubDir");
  WriteFile(drive.path() / "SubDir" / "inner.dat", "x");
  std::string read_back, after_seek, dir_read, tail;
  Regs seek_end, renamed, deleted, reopen, cwd, long_create;
  std::vector<std::string> found;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const Regs r = k.Open("readme.TXT", 0);
    read_back = k.Read(r.ax, 100);
    k.Dos(0x3E00, r.ax);
    const Regs c = k.Create("c:\\newfile.txt");
    k.Write(c.ax, "0123456789");
    // CX:DX is one signed 32-bit offset, so FFFF:FFFC is -4. From the end of the 10-byte file that
    // gives position 6, and the read of 10 below returns just the four bytes left.
    seek_end = k.Dos(0x4202, c.ax, 0xFFFF, 0xFFFC);  // 4 before the end
    after_seek = k.Read(c.ax, 10);
    // Back at offset 2, "AB" replaces "23" without shortening the file, so the moved file later
    // reads "01AB456789".
    k.Dos(0x4200, c.ax, 0, 2);
    k.Write(c.ax, "AB");
    k.Dos(0x3E00, c.ax);
    const FarPtr from = k.Str("NEWFILE.TXT"), to = k.Str("subdir\\moved.txt");
    // Rename takes two names, the old one at DS:DX and the new one at ES:DI, so the registers are
    // filled in by hand. The new name lies in another directory, which makes this a move.
    Regs q;
    q.ax = 0x5600;
    q.ds = from.segment;
    q.dx = from.offset;
    q.es = to.segment;
    q.di = to.offset;
    renamed = k.Int(0x21, q);
    // From here on names without a leading backslash resolve in SUBDIR. MOVED.TXT opens by its
    // bare name, and the calls meant for the root spell out the backslash.
    k.WithName(0x3B00, "SUBDIR");
    const Regs m = k.Open("MOVED.TXT", 0);
    dir_read = k.Read(m.ax, 20);
    k.Dos(0x3E00, m.ax);
    const FarPtr buf = *ctx.HeapAlloc(64);
    // Cleared because DX still holds the offset of the old name. DL selects the drive for this
    // call, and 0 means the current one.
    q = Regs{};
    q.ax = 0x4700;
    q.ds = buf.segment;
    q.si = buf.offset;
    cwd = k.Int(0x21, q);
    tail = ctx.machine.mem().ReadAsciiz(buf);
    // Directory search over the mixed-case names.
    const FarPtr dta = k.NewDta();
    // 4Eh finds the first match and 4Fh continues from the state kept in the DTA until carry is
    // set. Attribute 0x10 lets directories in, which is why "." and ".." are found too. The name
    // sits at offset 30 of the DTA.
    for (Regs f = k.WithName(0x4E00, "*.*", 0x10); !f.cf(); f = k.Dos(0x4F00))
      found.push_back(ctx.machine.mem().ReadAsciiz(dta.Plus(30)));
    deleted = k.WithName(0x4100, "\\SubDir\\Moved.Txt");
    reopen = k.Open("moved.txt", 0);
    long_create = k.Create("\\LongFileName.Text");
    k.Dos(0x3E00, long_create.ax);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(read_back, "hello, world");
  EXPECT_EQ(seek_end.ax, 6);
  EXPECT_EQ(after_seek, "6789");
  EXPECT_FALSE(renamed.cf());
  EXPECT_EQ(dir_read, "01AB456789");
  EXPECT_EQ(tail, "SUBDIR");
  EXPECT_EQ(found, (std::vector<std::string>{".", "..", "INNER.DAT", "MOVED.TXT"}));
  EXPECT_FALSE(deleted.cf());
  EXPECT_TRUE(reopen.cf());
  EXPECT_EQ(reopen.ax, 0x02);
  EXPECT_FALSE(fs::exists(drive.path() / "SubDir" / "MOVED.TXT"));
  EXPECT_TRUE(fs::exists(drive.path() / "LONGFILE.TEX"));  // cut to 8.3, upper case
  EXPECT_FALSE(long_create.cf());
}

TEST_F(Files, NoPathLeavesTheDrive) {
  TempDir outside;
  WriteFile(outside.path() / "SECRET.TXT", "secret");
  fs::create_symlink(outside.path() / "SECRET.TXT", drive.path() / "LINK.TXT");
  fs::create_directory_symlink(outside.path(), drive.path() / "OUT");
  // The target does not exist, so following this link on a create would make a new file outside
  // the drive.
  fs::create_symlink(outside.path() / "NEW.TXT", drive.path() / "DANGLE.TXT");
  fs::create_directory(drive.path() / "IN");
  WriteFile(drive.path() / "IN" / "OK.TXT", "fine");
  fs::create_symlink(drive.path() / "IN" / "OK.TXT", drive.path() / "INLINK.TXT");
  const std::string rel = fs::relative(outside.path(), drive.path()).string();
  struct Case {
    std::string path;
    uint16_t error;  // 0 = opens
  };
  // Two refusals are told apart: 0x03 for a path that climbs above the root or does not exist on
  // the drive, 0x05 for a link that leads outside. In "\IN\..\..\SECRET.TXT" the first ".."
  // returns to the root and the second would pass it, while "IN\..\IN\.\OK.TXT" never rises above
  // the root.
  const std::vector<Case> cases = {
      {"..\\SECRET.TXT", 0x03},
      {"C:\\..\\SECRET.TXT", 0x03},
      {"\\IN\\..\\..\\SECRET.TXT", 0x03},
      {(outside.path() / "SECRET.TXT").string(), 0x03},  // a host path is a path on the drive
      {rel + "/SECRET.TXT", 0x03},
      {"LINK.TXT", 0x05},
      {"OUT\\SECRET.TXT", 0x05},
      {"INLINK.TXT", 0x00},  // a link that stays inside is fine
      {"IN\\..\\IN\\.\\OK.TXT", 0x00},
  };
  std::vector<Regs> opens;
  Regs dangle, mkdir_out, chdir_out;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    for (const Case& c : cases) opens.push_back(k.Open(c.path, 0));
    dangle = k.Create("dangle.txt");
    mkdir_out = k.WithName(0x3900, "OUT\\NEWDIR");
    chdir_out = k.WithName(0x3B00, "..");
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_EQ(opens.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].error == 0) {
      EXPECT_FALSE(opens[i].cf()) << cases[i].path;
    } else {
      EXPECT_TRUE(opens[i].cf()) << cases[i].path;
      EXPECT_EQ(opens[i].ax, cases[i].error) << cases[i].path;
    }
  }
  EXPECT_TRUE(dangle.cf());
  EXPECT_EQ(dangle.ax, 0x05);
  // The host directory is checked as well, because an error code alone would not show that nothing
  // was created out there.
  EXPECT_FALSE(fs::exists(outside.path() / "NEW.TXT"));
  EXPECT_TRUE(mkdir_out.cf());
  EXPECT_FALSE(fs::exists(outside.path() / "NEWDIR"));
  EXPECT_TRUE(chdir_out.cf());
  EXPECT_EQ(ReadFile(outside.path() / "SECRET.TXT"), "secret");
}

TEST_F(Files, DevicesAndHandleTable) {
  config.ems = true;
  Regs con_info, nul_read_regs, emm, emm_info, file_info, dup, dup2;
  std::string nul_read;
  int opened = 0;
  Regs too_many;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const Regs con = k.Open("con", 2);
    con_info = k.Dos(0x4400, con.ax);
    // A device name counts even with a directory and an extension around it; no directory DIR
    // exists on this drive.
    const Regs nul = k.Open("\\DIR\\..\\NUL.TXT", 2);
    nul_read = k.Read(nul.ax, 10, &nul_read_regs);
    emm = k.Open("EMMXXXX0", 0);
    emm_info = k.Dos(0x4400, emm.ax);
    WriteFile(drive.path() / "F.TXT", "abc");
    const Regs f = k.Open("F.TXT", 0);
    file_info = k.Dos(0x4400, f.ax);
    // The duplicate, and handle 1 after the next calls, refer to the same open file as f. Closing
    // f below frees just that one slot, so the copies go on taking up room in the handle table.
    dup = k.Dos(0x4500, f.ax);
    k.Dos(0x4200, f.ax, 0, 2);
    dup2 = k.Dos(0x4600, f.ax, 1);  // standard output now reads the file: shared position
    k.Dos(0x3E00, f.ax);
    // Nothing is closed in this loop on purpose: it ends when the handle table is full and an open
    // fails with 0x04, too many open files.
    for (;;) {
      const Regs o = k.Open("F.TXT", 0);
      if (o.cf()) {
        too_many = o;
        break;
      }
      ++opened;
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(con_info.dx & 0x83, 0x83);  // character device, console in and out
  EXPECT_EQ(nul_read, "");
  EXPECT_FALSE(nul_read_regs.cf());
  EXPECT_FALSE(emm.cf());
  EXPECT_EQ(emm_info.dx & 0x80, 0x80);
  // Bits 0 and 1 mark console input and output, so a device that is not the console must have both
  // clear.
  EXPECT_EQ(emm_info.dx & 0x03, 0x00);
  EXPECT_EQ(file_info.dx & 0x80, 0x00);
  // For a file, bit 7 is clear and the low six bits hold the drive number, counted from A: as 0.
  EXPECT_EQ(file_info.dx & 0x3F, 2);  // drive C:
  EXPECT_FALSE(dup.cf());
  EXPECT_FALSE(dup2.cf());
  EXPECT_TRUE(too_many.cf());
  EXPECT_EQ(too_many.ax, 0x04);
  // A loose bound, because the handles already in use take their share of the table before the
  // loop starts.
  EXPECT_GT(opened, 5);
}

TEST_F(Files, DirectoriesAttributesAndTimes) {
  fs::create_directory(drive.path() / "Full");
  WriteFile(drive.path() / "Full" / "x.txt", "x");
  WriteFile(drive.path() / "keep.txt", "k");
  struct Step {
    const char* what;
    uint16_t ax;
    const char* name;
    uint16_t cx;
    uint16_t error;  // 0 = success
  };
  // The steps run in order and lean on each other. NEWDIR can be removed only after the current
  // directory has moved back to the root, and the three 0x05 results on KEEP.TXT need the
  // read-only attribute set just before them. Attribute 0x20 then clears it, so that the file can
  // be used after the table.
  const Step steps[] = {
      {"make a directory", 0x3900, "NEWDIR", 0, 0},
      {"make it again", 0x3900, "newdir", 0, 0x05},
      {"make one in a missing directory", 0x3900, "NOPE\\SUB", 0, 0x03},
      {"change into it", 0x3B00, "NewDir", 0, 0},
      {"remove the current directory", 0x3A00, "\\NEWDIR", 0, 0x10},
      {"change back to the root", 0x3B00, "\\", 0, 0},
      {"remove a directory that is not empty", 0x3A00, "FULL", 0, 0x05},
      {"remove a missing directory", 0x3A00, "GONE", 0, 0x03},
      {"remove the new directory", 0x3A00, "NEWDIR", 0, 0},
      {"make a file read-only", 0x4301, "KEEP.TXT", 0x01, 0},
      {"delete the read-only file", 0x4100, "KEEP.TXT", 0, 0x05},
      {"open it for writing", 0x3D01, "KEEP.TXT", 0, 0x05},
      {"create over it", 0x3C00, "KEEP.TXT", 0, 0x05},
      {"make it writable again", 0x4301, "KEEP.TXT", 0x20, 0},
      {"attributes of a missing file", 0x4300, "MISSING.TXT", 0, 0x02},
      {"create with a wildcard", 0x3C00, "A*.TXT", 0, 0x03},
      {"delete a directory as a file", 0x4100, "FULL", 0, 0x05},
  };
  std::vector<Regs> results;
  Regs attr_dir, free_space, time_get, time_back;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    // One call shape serves the whole table, since AL carries what the function needs: 0x3D01
    // opens for writing, 0x4301 sets attributes from CX, 0x4300 reads them.
    for (const Step& st : steps) results.push_back(k.WithName(st.ax, st.name, st.cx));
    attr_dir = k.WithName(0x4300, "FULL");
    // DL = 0 asks about the current drive. AX would come back as 0xFFFF for an invalid drive, and
    // CX holds the bytes per sector.
    free_space = k.Dos(0x3600, 0, 0, 0);
    const Regs f = k.Open("KEEP.TXT", 0);
    // Time keeps the hour from bit 11 up: 0x6000 >> 11 = 12. Date keeps years since 1980 from bit
    // 9, the month from bit 5 and the day below: 0x2A21 gives 21, 1 and 1.
    k.Dos(0x5701, f.ax, 0x6000, 0x2A21);  // 12:00:00 on 1 January 2001
    time_get = k.Dos(0x5700, f.ax);
    k.Dos(0x3E00, f.ax);
    time_back = k.Dos(0x5700, f.ax);  // closed: invalid handle
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_EQ(results.size(), std::size(steps));
  for (size_t i = 0; i < results.size(); ++i) {
    if (steps[i].error == 0) {
      EXPECT_FALSE(results[i].cf()) << steps[i].what << ": error " << results[i].ax;
    } else {
      EXPECT_TRUE(results[i].cf()) << steps[i].what;
      EXPECT_EQ(results[i].ax, steps[i].error) << steps[i].what;
    }
  }
  EXPECT_EQ(attr_dir.cx & 0x10, 0x10);
  EXPECT_EQ(free_space.cx, 512);
  EXPECT_NE(free_space.ax, 0xFFFF);
  EXPECT_EQ(time_get.cx, 0x6000);
  EXPECT_EQ(time_get.dx, 0x2A21);
  EXPECT_TRUE(time_back.cf());
  EXPECT_FALSE(fs::exists(drive.path() / "NEWDIR"));
  // The host name keeps its lower case: neither the attribute changes nor the refused create and
  // delete replaced the file.
  EXPECT_TRUE(fs::exists(drive.path() / "keep.txt"));
}

TEST_F(Files, FindFirstWildcards) {
  for (const char* n : {"a.txt", "Ab.TXT", "readme.txt", "README", "b.dat", "LongHostName.txt"})
    WriteFile(drive.path() / n, "");
  fs::create_directory(drive.path() / "Dir.X");
  // Name and extension are matched separately. "A*" leaves the extension blank, so A.TXT and
  // AB.TXT do not match, and "*" finds README alone. "*.*" accepts any extension, including none.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"*.TXT", {"A.TXT", "AB.TXT", "LONGHO~1.TXT", "README.TXT"}},  // a long name under its alias
      {"?.TXT", {"A.TXT"}},
      {"A*", {}},  // no extension in the pattern: only names without one
      {"*", {"README"}},
      {"*.*", {"A.TXT", "AB.TXT", "B.DAT", "LONGHO~1.TXT", "README", "README.TXT"}},
      {"READ*.T?T", {"README.TXT"}},
      {"*.X", {}},  // a directory needs the directory attribute
  };
  std::vector<std::vector<std::string>> found(cases.size());
  std::vector<std::string> with_dirs;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr dta = k.NewDta();
    // Attribute 0 asks for ordinary files, so DIR.X stays out of every result here and shows up
    // only in the 0x10 search that follows.
    for (size_t i = 0; i < cases.size(); ++i)
      for (Regs f = k.WithName(0x4E00, cases[i].first, 0); !f.cf(); f = k.Dos(0x4F00))
        found[i].push_back(ctx.machine.mem().ReadAsciiz(dta.Plus(30)));
    for (Regs f = k.WithName(0x4E00, "*.X", 0x10); !f.cf(); f = k.Dos(0x4F00))
      with_dirs.push_back(ctx.machine.mem().ReadAsciiz(dta.Plus(30)));
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<std::string> want = cases[i].second;
    // The program's own file is on the drive too, and of these patterns only "*.*" matches it.
    if (cases[i].first == "*.*") want.push_back("T.EXE");
    std::sort(want.begin(), want.end());
    // Only the expected names were sorted, so this also checks that the search returns its matches
    // in name order.
    EXPECT_EQ(found[i], want) << cases[i].first;
  }
  EXPECT_EQ(with_dirs, (std::vector<std::string>{"DIR.X"}));
}

// DOS writes a file's directory entry when the file is closed: until then a
// listing shows the size the file had when it was created or opened.
TEST_F(Files, AListingShowsAWrittenFilesEntryUntilItIsClosed) {
  WriteFile(drive.path() / "OLD.TXT", "12345");
  WriteFile(drive.path() / "READ.TXT", "abc");
  using Sizes = std::vector<std::pair<std::string, uint32_t>>;
  Sizes open_sizes, closed_sizes;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr dta = k.NewDta();
    // Reads each entry from the DTA, the 32-bit size at offset 26 and the name at 30. It runs
    // twice, with the handles open and again after they are closed, so the two lists differ only
    // by what closing writes.
    auto list = [&](Sizes& out) {
      for (Regs f = k.WithName(0x4E00, "*.TXT", 0); !f.cf(); f = k.Dos(0x4F00))
        out.emplace_back(ctx.machine.mem().ReadAsciiz(dta.Plus(30)), ctx.machine.mem().Read32(dta.Plus(26)));
    };
    const Regs created = k.Create("NEW.TXT");
    k.Write(created.ax, "0123456789");
    const Regs appended = k.Open("OLD.TXT", 1);
    // Moves to the end first, so that "678" is appended: the size goes from 5 to 8. Without the
    // seek the write would start at offset 0 and the file would stay 5 bytes long.
    k.Dos(0x4202, appended.ax, 0, 0);
    k.Write(appended.ax, "678");
    const Regs reader = k.Open("OLD.TXT", 0);  // a second, unwritten handle changes nothing
    const Regs untouched = k.Open("READ.TXT", 2);
    const Regs committed = k.Create("SAVED.TXT");  // a commit writes the entry
    k.Write(committed.ax, "1234");
    k.Dos(0x6800, committed.ax);
    // Written after the commit, so the open listing shows 4 bytes, and the full 6 appear only once
    // the handle is closed.
    k.Write(committed.ax, "56");
    list(open_sizes);
    for (const Regs& h : {created, appended, reader, untouched, committed}) k.Dos(0x3E00, h.ax);
    list(closed_sizes);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(open_sizes, (Sizes{{"NEW.TXT", 0}, {"OLD.TXT", 5}, {"READ.TXT", 3}, {"SAVED.TXT", 4}}));
  EXPECT_EQ(closed_sizes, (Sizes{{"NEW.TXT", 10}, {"OLD.TXT", 8}, {"READ.TXT", 3}, {"SAVED.TXT", 6}}));
}

TEST_F(Files, PrinterOutputLandsInTheSpoolFolder) {
  TempDir spool;
  config.spool_dir = spool.path();
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    // Handle 4 is open from the start, so no open is needed. The handle from opening PRN by name
    // must feed the same spool file, with the second line following the first.
    k.Write(4, "line 1\r\n");  // the standard printer handle
    const Regs p = k.Open("PRN", 1);
    k.Write(p.ax, "line 2\r\n");
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(ReadFile(spool.path() / "PRN.TXT"), "line 1\r\nline 2\r\n");
}

TEST_F(Files, NoEmsDeviceWithoutTheDriver) {
  config.ems = false;
  Regs emm;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    // With the driver off the name is no device, and the open looks for an ordinary file, hence
    // 0x02, file not found. Programs detect expanded memory by this open, so it must not succeed
    // here.
    emm = Calls(ctx).Open("EMMXXXX0", 0);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_TRUE(emm.cf());
  EXPECT_EQ(emm.ax, 0x02);
}

}  // namespace
}  // namespace pc::dos::testing
