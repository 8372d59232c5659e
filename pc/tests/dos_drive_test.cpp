// Drives as a hostile or crowded host folder makes them: links to the drive
// itself, out of it and to nowhere; names DOS cannot show; full disks (a
// size limit, a host that refuses to grow a file); read-only drives; paths
// too long for DOS; and a command interpreter that is not there.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/dos/beneath.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Drive = DosFixture;

// 56h with DS:DX = from, ES:DI = to.
Regs Rename(Calls& k, std::string_view from, std::string_view to) {
  const FarPtr f = k.Str(from), t = k.Str(to);
  Regs q;
  q.ax = 0x5600;
  q.ds = f.segment;
  q.dx = f.offset;
  q.es = t.segment;
  q.di = t.offset;
  return k.Int(0x21, q);
}

// Every name a find-first/next over `pattern` returns.
std::vector<std::string> Names(ProgramContext& ctx, Calls& k, std::string_view pattern) {
  const FarPtr dta = k.NewDta();
  std::vector<std::string> out;
  for (Regs f = k.WithName(0x4E00, pattern, 0x10); !f.cf(); f = k.Dos(0x4F00))
    out.push_back(ctx.machine.mem().ReadAsciiz(dta.Plus(30)));
  return out;
}

// ../../.. up to the host's root from `dir`, then `rest`.
fs::path UpToRoot(const fs::path& dir, const std::string& rest) {
  fs::path up;
  for (const auto& part : fs::canonical(dir).relative_path()) {
    (void)part;
    up /= "..";
  }
  return up / rest;
}

TEST_F(Drive, LinksAreFollowedForRealAndNeverLeadOut) {
  // The drive and a folder beside it, linked to as the tree has
  // them ("../outside" is the relative way to the other folder).
  TempDir other;
  const fs::path c = drive.path(), outside = other.path();
  const fs::path rel = fs::relative(outside, c);
  fs::create_directories(c / "IN");
  WriteFile(outside / "SECRET.TXT", "secret");
  WriteFile(c / "IN" / "OK.TXT", "fine");
  WriteFile(c / "X.TXT", "x");
  fs::create_directory_symlink(".", c / "SELF");
  fs::create_symlink(rel / "SECRET.TXT", c / "OUTF");
  fs::create_directory_symlink(rel, c / "OUTD");
  fs::create_directory_symlink(UpToRoot(c, "etc"), c / "ETC");
  fs::create_directory_symlink("/etc", c / "ABSETC");
  fs::create_symlink(rel / "NEW.TXT", c / "DANG.TXT");
  fs::create_symlink("NOTHERE.TXT", c / "DANGIN.TXT");
  fs::create_symlink("IN/OK.TXT", c / "INLINK.TXT");
  fs::create_directory_symlink("SELF/IN", c / "INDIR");
  fs::create_symlink("LOOP", c / "LOOP");

  struct Case {
    std::string path;
    uint16_t error;  // 0 = opens
  };
  const std::vector<Case> opens = {
      {"OUTF", 0x05},
      {"SELF\\OUTF", 0x05},  // a link reached through a link to the drive itself
      {"SELF\\SELF\\SELF\\OUTF", 0x05},
      {"SELF\\SELF\\SELF\\ETC\\HOSTNAME", 0x05},
      {"SELF\\SELF\\SELF\\ETC\\PASSWD", 0x05},
      {"ABSETC\\PASSWD", 0x05},
      {"OUTD\\SECRET.TXT", 0x05},
      {"SELF\\OUTD\\SECRET.TXT", 0x05},
      {"DANG.TXT", 0x05},
      {"LOOP", 0x05},
      {"SELF\\IN\\OK.TXT", 0x00},  // links that stay inside are fine
      {"INLINK.TXT", 0x00},
      {"SELF\\INLINK.TXT", 0x00},
      {"INDIR\\OK.TXT", 0x00},
      {"INDIR\\..\\X.TXT", 0x00},  // ".." is DOS's: the parent of the path as DOS spells it
  };
  std::vector<Regs> opened;
  std::vector<std::string> contents;
  Regs create_dang, create_self_dang, create_dangin, create_outd, mkdir_outd, rename_out, cd_self,
      after_cd, copy_into_self, delete_link, root_attr, self_attr;
  std::vector<std::string> listed;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    for (const Case& o : opens) {
      const Regs r = k.Open(o.path, 0);
      opened.push_back(r);
      contents.push_back(r.cf() ? "" : k.Read(r.ax, 100));
      if (!r.cf()) k.Dos(0x3E00, r.ax);
    }
    create_dang = k.Create("DANG.TXT");
    create_self_dang = k.Create("SELF\\SELF\\DANG.TXT");
    create_dangin = k.Create("DANGIN.TXT");
    create_outd = k.Create("SELF\\OUTD\\NEW.TXT");
    mkdir_outd = k.WithName(0x3900, "SELF\\OUTD\\NEWDIR");
    rename_out = Rename(k, "X.TXT", "SELF\\OUTD\\X.TXT");
    listed = Names(ctx, k, "SELF\\*.*");
    cd_self = k.WithName(0x3B00, "SELF\\SELF");
    after_cd = k.Open("OUTF", 0);
    const Regs w = k.Create("SELF\\NEW.TXT");
    k.Write(w.ax, "new");
    k.Dos(0x3E00, w.ax);
    copy_into_self = k.Open("\\NEW.TXT", 0);
    delete_link = k.WithName(0x4100, "INLINK.TXT");
    root_attr = k.WithName(0x4300, "C:\\.");
    self_attr = k.WithName(0x4300, "SELF");
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("C:\\T.EXE", ""); });

  ASSERT_EQ(opened.size(), opens.size());
  for (size_t i = 0; i < opens.size(); ++i) {
    EXPECT_EQ(opened[i].cf(), opens[i].error != 0) << opens[i].path;
    if (opens[i].error) {
      EXPECT_EQ(opened[i].ax, opens[i].error) << opens[i].path;
    }
    EXPECT_NE(contents[i], "secret") << opens[i].path;
  }
  EXPECT_EQ(contents[10], "fine");
  for (const Regs& r : {create_dang, create_self_dang, create_dangin, create_outd, mkdir_outd, rename_out,
                        after_cd}) {
    EXPECT_TRUE(r.cf());
  }
  EXPECT_EQ(create_dang.ax, 0x05);
  EXPECT_EQ(create_self_dang.ax, 0x05);
  EXPECT_EQ(after_cd.ax, 0x05);
  EXPECT_FALSE(cd_self.cf());
  EXPECT_FALSE(copy_into_self.cf());
  EXPECT_EQ(ReadFile(c / "NEW.TXT"), "new");
  // Outside, nothing new and nothing changed.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_EQ(ReadFile(outside / "SECRET.TXT"), "secret");
  EXPECT_FALSE(fs::exists(c / "NOTHERE.TXT"));
  EXPECT_TRUE(fs::exists(c / "X.TXT"));
  // A listing shows what leads somewhere inside, and nothing else.
  EXPECT_EQ(listed, (std::vector<std::string>{"IN", "INDIR", "INLINK.TXT", "SELF", "T.EXE", "X.TXT"}));
  // The root and a link to it are directories to 43h.
  EXPECT_FALSE(root_attr.cf());
  EXPECT_EQ(root_attr.cx, 0x10);
  EXPECT_FALSE(self_attr.cf());
  EXPECT_EQ(self_attr.cx, 0x10);
  // Deleting a link removes the link, not what it points to.
  EXPECT_FALSE(delete_link.cf());
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(c / "INLINK.TXT")));
  EXPECT_EQ(ReadFile(c / "IN" / "OK.TXT"), "fine");
}

TEST_F(Drive, HostNamesDosCannotShowGetStableAliases) {
  WriteFile(drive.path() / "LongFileName.Text", "long one");
  WriteFile(drive.path() / "longfilename.texture", "long two");
  WriteFile(drive.path() / "README.TXT", "upper");
  WriteFile(drive.path() / "readme.txt", "lower");
  WriteFile(drive.path() / "caf\xC3\xA9.txt", "accent");
  WriteFile(drive.path() / "my notes.txt", "blank");
  WriteFile(drive.path() / ".profile", "dot");
  WriteFile(drive.path() / "small.dat", "small");
  TempDir outside;
  WriteFile(outside.path() / "S.TXT", "secret");
  fs::create_symlink(outside.path() / "S.TXT", drive.path() / "a link outside.txt");
  std::vector<std::string> before, after;
  std::map<std::string, std::string> read;
  Regs outside_link;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    before = Names(ctx, k, "*.*");
    for (const char* name : {"LONGFI~1.TEX", "LONGFI~2.TEX", "README.TXT", "README~1.TXT", "CAF_~1.TXT",
                             "MYNOTE~1.TXT", "PROFIL~1", "SMALL.DAT"}) {
      const Regs r = k.Open(name, 0);
      read[name] = r.cf() ? "error" : k.Read(r.ax, 100);
      if (!r.cf()) k.Dos(0x3E00, r.ax);
    }
    outside_link = k.Open("ALINKO~1.TXT", 0);
    // A new host file with a long name later in the alphabet takes a new
    // alias; the ones already given stay.
    WriteFile(drive.path() / "LongFileName.Tex0", "three");
    fs::remove(drive.path() / "LongFileName.Text");
    after = Names(ctx, k, "LONG*.*");
    // A case twin spelled as the DOS name that arrives later takes an alias:
    // the name given stays with the file that had it.
    WriteFile(drive.path() / "SMALL.DAT", "twin");
    for (const char* name : {"SMALL.DAT", "SMALL~1.DAT"}) {
      const Regs r = k.Open(name, 0);
      read[std::string("later ") + name] = r.cf() ? "error" : k.Read(r.ax, 100);
      if (!r.cf()) k.Dos(0x3E00, r.ax);
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_EQ(before, (std::vector<std::string>{"CAF_~1.TXT", "LONGFI~1.TEX", "LONGFI~2.TEX", "MYNOTE~1.TXT",
                                              "PROFIL~1", "README.TXT", "README~1.TXT", "SMALL.DAT",
                                              "T.EXE"}));
  EXPECT_EQ(read["LONGFI~1.TEX"], "long one");
  EXPECT_EQ(read["LONGFI~2.TEX"], "long two");
  EXPECT_EQ(read["README.TXT"], "upper");  // the name itself wins over a case twin
  EXPECT_EQ(read["README~1.TXT"], "lower");
  EXPECT_EQ(read["CAF_~1.TXT"], "accent");
  EXPECT_EQ(read["MYNOTE~1.TXT"], "blank");
  EXPECT_EQ(read["PROFIL~1"], "dot");
  EXPECT_EQ(read["SMALL.DAT"], "small");  // an 8.3 name in lower case is shown in upper case
  EXPECT_TRUE(outside_link.cf());
  EXPECT_EQ(outside_link.ax, 0x05);
  EXPECT_EQ(after, (std::vector<std::string>{"LONGFI~1.TEX", "LONGFI~2.TEX"}));
  EXPECT_EQ(read["later SMALL.DAT"], "small");
  EXPECT_EQ(read["later SMALL~1.DAT"], "twin");
}

// 36h for drive C:: total and free bytes.
std::pair<uint64_t, uint64_t> Space(Calls& k) {
  const Regs r = k.Dos(0x3600, 0, 0, 3);
  const uint64_t cluster = uint64_t(r.ax) * r.cx;
  return {cluster * r.dx, cluster * r.bx};
}

TEST_F(Drive, ASizeLimitMakesAFullDiskThatWritesReportAsAnError) {
  config.drives['C'].size_limit = 64 * 1024;
  WriteFile(drive.path() / "OLD.DAT", std::string(4096, 'o'));
  const std::string block(8192, 'b');
  std::pair<uint64_t, uint64_t> at_start, when_full, after_delete;
  std::vector<Regs> writes;
  Regs overwrite, zero_write_grow, after_free;
  uint32_t size_when_full = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    at_start = Space(k);
    const Regs f = k.Create("BIG.DAT");
    for (int i = 0; i < 8; ++i) writes.push_back(k.Write(f.ax, block));
    when_full = Space(k);
    const Regs end = k.Dos(0x4202, f.ax, 0, 0);
    size_when_full = uint32_t(end.dx) << 16 | end.ax;
    // Rewriting bytes that are there needs no room.
    k.Dos(0x4200, f.ax, 0, 0);
    overwrite = k.Write(f.ax, block);
    // Nor may a zero-length write grow the file past the limit.
    k.Dos(0x4200, f.ax, 0x0001, 0x0000);
    zero_write_grow = k.Write(f.ax, "");
    k.Dos(0x3E00, f.ax);
    k.WithName(0x4100, "OLD.DAT");
    after_delete = Space(k);
    const Regs g = k.Open("BIG.DAT", 2);
    k.Dos(0x4202, g.ax, 0, 0);
    after_free = k.Write(g.ax, std::string(4000, 'c'));
    k.Dos(0x3E00, g.ax);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  const uint64_t exe = fs::file_size(drive.path() / "T.EXE");
  EXPECT_EQ(at_start.first, 64u * 1024);
  EXPECT_EQ(at_start.second, (64u * 1024 - 4096 - exe) / 512 * 512);
  // Seven blocks fit beside the old file and the program; the eighth is an
  // error, and nothing of it is written.
  ASSERT_EQ(writes.size(), 8u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_FALSE(writes[size_t(i)].cf()) << i;
    EXPECT_EQ(writes[size_t(i)].ax, 8192) << i;
  }
  EXPECT_TRUE(writes[7].cf());
  EXPECT_EQ(writes[7].ax, uint16_t(DosError::DiskFull));
  EXPECT_EQ(size_when_full, 7u * 8192);
  EXPECT_LT(when_full.second, 8192u);
  EXPECT_FALSE(overwrite.cf());
  EXPECT_TRUE(zero_write_grow.cf());
  EXPECT_GE(after_delete.second, 4096u);
  EXPECT_FALSE(after_free.cf());
  EXPECT_EQ(fs::file_size(drive.path() / "BIG.DAT"), 7u * 8192 + 4000);
}

// Writes do not count the drive each time, yet room that deleting or
// cutting a file gave is there for the next write, with no free-space call
// (36h) in between.
TEST_F(Drive, RoomThatADeleteOrACutGaveIsThereForTheNextWrite) {
  config.drives['C'].size_limit = 64 * 1024;
  WriteFile(drive.path() / "OLD.DAT", std::string(8192, 'o'));
  WriteFile(drive.path() / "CUT.DAT", std::string(8192, 'c'));
  std::vector<Regs> full, after;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const Regs f = k.Create("BIG.DAT");
    const std::string block(4096, 'b');
    while (full.size() < 20 && (full.empty() || !full.back().cf())) full.push_back(k.Write(f.ax, block));
    k.WithName(0x4100, "OLD.DAT");
    after.push_back(k.Write(f.ax, std::string(8000, 'n')));
    after.push_back(k.Write(f.ax, std::string(8000, 'n')));  // no room again
    k.Dos(0x3E00, k.Create("CUT.DAT").ax);  // made anew: empty
    after.push_back(k.Write(f.ax, std::string(8000, 'n')));
    k.Dos(0x3E00, f.ax);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_GE(full.size(), 2u);
  ASSERT_TRUE(full.back().cf());
  EXPECT_EQ(full.back().ax, uint16_t(DosError::DiskFull));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_FALSE(after[0].cf());
  EXPECT_TRUE(after[1].cf());
  EXPECT_FALSE(after[2].cf());
}

TEST_F(Drive, AHostWriteErrorIsADosErrorAndLeavesNoPartOfTheWrite) {
  // The host lets files grow to 10000 bytes only (as a full disk would stop
  // them): the write that crosses it fails, and its first bytes go again.
  WriteFile(drive.path() / "OLD.DAT", "old");
  Regs first, crossing, after;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const Regs f = k.Create("NEW.DAT");
    first = k.Write(f.ax, std::string(8000, 'a'));
    struct rlimit old {}, small {10000, 10000};
    ::getrlimit(RLIMIT_FSIZE, &old);
    small.rlim_max = old.rlim_max;
    const auto prev = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    crossing = k.Write(f.ax, std::string(4000, 'b'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    after = k.Write(f.ax, "c");
    k.Dos(0x3E00, f.ax);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_FALSE(first.cf());
  EXPECT_TRUE(crossing.cf());
  EXPECT_EQ(crossing.ax, uint16_t(DosError::DiskFull));
  EXPECT_FALSE(after.cf());
  EXPECT_EQ(ReadFile(drive.path() / "NEW.DAT"), std::string(8000, 'a') + "c");
}

// Another host process swaps a directory DOS has checked for a link out of
// the drive before DOS uses the path: the use walks from the root and
// follows no link, so it fails, and nothing outside is read, made or listed.
TEST(DriveRace, ADirectorySwappedForALinkAfterTheCheckIsNotFollowed) {
  TempDir dir, other;
  const fs::path c = dir.path(), outside = other.path();
  fs::create_directories(c / "SUB" / "DEEP");
  WriteFile(c / "SUB" / "F.TXT", "inside");
  WriteFile(c / "SUB" / "G.TXT", "inside");
  fs::create_directories(outside / "DEEP");
  WriteFile(outside / "F.TXT", "secret");
  WriteFile(outside / "G.TXT", "secret");
  const Drives drives({{'C', DriveConfig{c}}}, false);
  const fs::path root = drives.Root(2);
  ResolvedPath file, fresh, deep, subdir;
  ASSERT_EQ(drives.Resolve("C:\\SUB\\F.TXT", 2, false, file), DosError::None);
  ASSERT_EQ(drives.Resolve("C:\\SUB\\NEW.TXT", 2, false, fresh), DosError::None);
  ASSERT_EQ(drives.Resolve("C:\\SUB\\DEEP\\NEW.TXT", 2, false, deep), DosError::None);
  ASSERT_EQ(drives.Resolve("C:\\SUB\\DEEP", 2, false, subdir), DosError::None);
  ASSERT_TRUE(file.exists);
  ASSERT_FALSE(fresh.exists);

  fs::rename(c / "SUB", c / "OLD");
  fs::create_directory_symlink(outside, c / "SUB");

  errno = 0;
  EXPECT_EQ(OpenBeneath(root, file.host, O_RDONLY), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(OpenBeneath(root, fresh.host, O_RDWR | O_CREAT | O_EXCL, 0644), -1);
  EXPECT_EQ(OpenBeneath(root, deep.host, O_RDWR | O_CREAT | O_EXCL, 0644), -1);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadFileBeneath(root, file.host, 100, bytes));
  EntryAt at;
  EXPECT_FALSE(EntryBeneath(root, subdir.host, at));  // no mkdirat, unlinkat or renameat in there
  EXPECT_FALSE(EntryBeneath(root, file.host, at));
  EXPECT_TRUE(drives.List(2, subdir.host.parent_path()).empty());
  EXPECT_EQ(ReadFile(outside / "F.TXT"), "secret");
  EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(outside / "DEEP" / "NEW.TXT"));
  // Looked at afresh, the path is refused; what is still link-free works.
  ResolvedPath again, moved;
  EXPECT_EQ(drives.Resolve("C:\\SUB\\F.TXT", 2, false, again), DosError::AccessDenied);
  ASSERT_EQ(drives.Resolve("C:\\OLD\\F.TXT", 2, false, moved), DosError::None);
  ASSERT_TRUE(ReadFileBeneath(root, moved.host, 100, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "inside");
  // A final name swapped for a link is not followed either.
  ASSERT_EQ(drives.Resolve("C:\\OLD\\G.TXT", 2, false, moved), DosError::None);
  fs::remove(c / "OLD" / "G.TXT");
  fs::create_symlink(outside / "G.TXT", c / "OLD" / "G.TXT");
  EXPECT_EQ(OpenBeneath(root, moved.host, O_RDONLY), -1);
  EXPECT_EQ(errno, ELOOP);
}

TEST_F(Drive, AReadOnlyDriveRefusesEveryWrite) {
  WriteFile(drive.path() / "KEEP.TXT", "keep");
  fs::create_directory(drive.path() / "SUB");
  config.drives['C'].read_only = true;
  std::vector<std::pair<const char*, Regs>> results;
  Regs read_open, free_space;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    results = {
        {"create", k.Create("NEW.TXT")},
        {"create new", k.WithName(0x5B00, "NEW2.TXT")},
        {"open for writing", k.Open("KEEP.TXT", 1)},
        {"open for both", k.Open("KEEP.TXT", 2)},
        {"delete", k.WithName(0x4100, "KEEP.TXT")},
        {"make a directory", k.WithName(0x3900, "NEWDIR")},
        {"remove a directory", k.WithName(0x3A00, "SUB")},
        {"rename", Rename(k, "KEEP.TXT", "GONE.TXT")},
        {"set attributes", k.WithName(0x4301, "KEEP.TXT", 0x01)},
    };
    read_open = k.Open("KEEP.TXT", 0);
    free_space = k.Dos(0x3600, 0, 0, 3);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  for (const auto& [what, r] : results) {
    EXPECT_TRUE(r.cf()) << what;
    EXPECT_EQ(r.ax, 0x05) << what;
  }
  EXPECT_FALSE(read_open.cf());
  EXPECT_EQ(free_space.bx, 0);
  EXPECT_EQ(ReadFile(drive.path() / "KEEP.TXT"), "keep");
  EXPECT_TRUE(fs::is_directory(drive.path() / "SUB"));
  EXPECT_FALSE(fs::exists(drive.path() / "NEW.TXT"));
}

TEST_F(Drive, PathsTooLongForDosAreRefusedNotCut) {
  // A chain of 8-character directory names: 7 of them (62 characters with
  // the backslashes between) can be the current directory, 8 (71) cannot.
  fs::path deep = drive.path();
  std::string eight;
  for (int i = 0; i < 8; ++i) {
    deep /= "DIRNAME" + std::to_string(i);
    eight += (i ? "\\" : "") + ("DIRNAME" + std::to_string(i));
  }
  fs::create_directories(deep);
  const std::string seven = eight.substr(0, 62);
  std::string dots;
  for (int i = 0; i < 28; ++i) dots += ".\\";
  const std::string p127 = "\\" + seven + "\\" + dots + "NEW.TXT";
  const std::string p128 = "\\" + seven + "\\" + dots + "NEWF.TXT";
  ASSERT_EQ(p127.size(), 127u);
  ASSERT_EQ(p128.size(), 128u);
  // Six of them and a 9-character name make a 63-character directory; a
  // 10-character name one of 64.
  const std::string six = seven.substr(0, 53);
  std::string cwd7, cwd_after, cwd63;
  Regs cd7, cd8, create127, create128, create_long, open128, md63, md64, md_under7, cd63;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    const FarPtr buf = *ctx.HeapAlloc(80);
    auto cwd = [&] {
      Regs q;
      q.ax = 0x4700;
      q.ds = buf.segment;
      q.si = buf.offset;
      k.Int(0x21, q);
      return ctx.machine.mem().ReadAsciiz(buf);
    };
    cd7 = k.WithName(0x3B00, "\\" + seven);
    cwd7 = cwd();
    cd8 = k.WithName(0x3B00, "\\" + eight);
    cwd_after = cwd();
    create127 = k.Create(p127);
    k.Dos(0x3E00, create127.ax);
    create128 = k.Create(p128);
    open128 = k.Open("\\" + seven + "\\" + dots + "NEW.TXTX", 0);
    create_long = k.Create("\\" + seven + "\\" + std::string(200, 'A'));
    md63 = k.WithName(0x3900, "\\" + six + "\\ABCDEFG.I");
    md64 = k.WithName(0x3900, "\\" + six + "\\ABCDEFGH.I");
    md_under7 = k.WithName(0x3900, "X");  // relative to the 62-character current directory
    cd63 = k.WithName(0x3B00, "\\" + six + "\\ABCDEFG.I");
    cwd63 = cwd();
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_FALSE(cd7.cf());
  EXPECT_EQ(cwd7, seven);
  EXPECT_TRUE(cd8.cf());
  EXPECT_EQ(cd8.ax, 0x03);
  EXPECT_EQ(cwd_after, seven);  // unchanged
  EXPECT_FALSE(create127.cf());
  EXPECT_TRUE(fs::exists(deep.parent_path() / "NEW.TXT"));
  for (const Regs& r : {create128, open128, create_long}) {
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax, 0x03);
  }
  EXPECT_FALSE(fs::exists(deep.parent_path() / "NEWF.TXT"));
  EXPECT_FALSE(fs::exists(deep.parent_path() / "AAAAAAAA"));  // what a cut name would have made
  // MD makes no directory deeper than a current directory may be.
  EXPECT_FALSE(md63.cf());
  EXPECT_FALSE(cd63.cf());
  EXPECT_EQ(cwd63, six + "\\ABCDEFG.I");
  for (const Regs& r : {md64, md_under7}) {
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax, 0x03);
  }
  EXPECT_TRUE(fs::is_directory(deep.parent_path().parent_path() / "ABCDEFG.I"));
  EXPECT_FALSE(fs::exists(deep.parent_path().parent_path() / "ABCDEFGH.I"));
  EXPECT_FALSE(fs::exists(deep.parent_path() / "X"));
}

TEST_F(Drive, AMissingCommandInterpreterIsToldOnTheScreenAndStopsThePc) {
  config.programs.Add("COMMAND", [] { return std::make_shared<ScriptProgram>([](ProgramContext&) { return 0; }); });
  config.system_drive = 'C';
  const GuestState s = Run([this](Machine& m, Dos&) { DefaultGuestMain(*pc)(m); }, true);
  EXPECT_EQ(s, GuestState::Faulted);
  EXPECT_NE(pc->machine().fault().find("Cannot start the command interpreter C:\\COMMAND.COM"),
            std::string::npos)
      << pc->machine().fault();
  EXPECT_EQ(screen.rfind("Cannot start the command interpreter C:\\COMMAND.COM", 0), 0u) << screen;
}

}  // namespace
}  // namespace pc::dos::testing
