// The FCB file calls where a program's probe cannot show them: rename with
// '?' in both names, records that would wrap the DTA's segment, the
// directory entry a search fills in, names that try to leave their
// directory, more open FCBs than DOS keeps files for, full and read-only
// drives, the size a block write of no records sets, and the records of
// character devices.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

// FCB calls from a native program: FCBs in its heap, DS:DX at them.
struct FcbCalls {
  ProgramContext& ctx;
  Calls k{ctx};

  Memory& mem() { return ctx.machine.mem(); }
  // A normal FCB (37 bytes) or, with `attribute`, an extended one; returns
  // DS:DX for the calls (the FCB proper is 7 bytes on for an extended one).
  FarPtr Fcb(std::string_view padded, std::optional<uint8_t> attribute = std::nullopt, uint8_t drive = 0) {
    const FarPtr p = *ctx.HeapAlloc(64);
    mem().Fill(p, 64, 0);
    FarPtr body = p;
    if (attribute) {
      mem().Write8(p, 0xFF);
      mem().Write8(p.Plus(6), *attribute);
      body = p.Plus(7);
    }
    mem().Write8(body, drive);
    for (size_t i = 0; i < padded.size() && i < 11; ++i) mem().Write8(body.Plus(int32_t(1 + i)), uint8_t(padded[i]));
    return p;
  }
  FarPtr Rename(std::string_view from, std::string_view to) {
    const FarPtr p = Fcb(from);
    for (size_t i = 0; i < 11; ++i) mem().Write8(p.Plus(int32_t(0x11 + i)), uint8_t(to[i]));
    return p;
  }
  uint8_t Call(uint8_t ah, FarPtr fcb, uint16_t cx = 0, uint16_t* cx_out = nullptr) {
    Regs q;
    q.ax = uint16_t(ah << 8);
    q.cx = cx;
    q.ds = fcb.segment;
    q.dx = fcb.offset;
    q = k.Int(0x21, q);
    if (cx_out) *cx_out = q.cx;
    return q.al();
  }
  void SetDta(FarPtr at) {
    Regs q;
    q.ax = 0x1A00;
    q.ds = at.segment;
    q.dx = at.offset;
    k.Int(0x21, q);
  }
  void Records(FarPtr fcb, uint16_t size, uint32_t random) {
    mem().Write16(fcb.Plus(0x0E), size);
    mem().Write32(fcb.Plus(0x21), random);
  }
  std::string Text(FarPtr at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(mem().Read8(at.Plus(int32_t(i))));
    return s;
  }
};

struct Fcbs : DosFixture {
  // Runs `body` as a program on C:.
  void RunWith(std::function<void(FcbCalls&)> body) {
    AddProgram("T", "T.EXE", [body](ProgramContext& ctx) {
      FcbCalls f{ctx};
      body(f);
      return 0;
    });
    Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  }
};

TEST_F(Fcbs, RenameKeepsTheOldCharactersWhereTheNewNameHasQuestionMarks) {
  for (const char* name : {"FCBONE.DAT", "FCBTWO.DAT", "OTHER.DAT"}) WriteFile(drive / name, name);
  std::vector<uint8_t> al;
  RunWith([&](FcbCalls& f) {
    al.push_back(f.Call(0x17, f.Rename("FCB?????DAT", "????????OLD")));
    al.push_back(f.Call(0x17, f.Rename("FCBONE  OLD", "X?????  ???")));
    al.push_back(f.Call(0x17, f.Rename("FCBTWO  OLD", "XCBONE  OLD")));  // taken
    al.push_back(f.Call(0x17, f.Rename("NONE????DAT", "????????OLD")));  // no match
    al.push_back(f.Call(0x17, f.Rename("OTHER   DAT", "O?    ??TXT")));  // "O  ER": a blank inside
  });
  EXPECT_EQ(al, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ReadFile(drive / "XCBONE.OLD"), "FCBONE.DAT");
  EXPECT_EQ(ReadFile(drive / "FCBTWO.OLD"), "FCBTWO.DAT");
  EXPECT_EQ(ReadFile(drive / "OTHER.DAT"), "OTHER.DAT");
}

TEST_F(Fcbs, RecordsThatWouldWrapTheDtaSegmentAreNotTransferred) {
  WriteFile(drive / "DATA.BIN", std::string(256, 'x'));
  uint8_t read_al = 0, write_al = 0, block_al = 0;
  uint16_t block_cx = 0xFFFF;
  std::string dta_after;
  uint8_t record_after = 0xFF;
  RunWith([&](FcbCalls& f) {
    const FarPtr fcb = f.Fcb("DATA    BIN");
    ASSERT_EQ(f.Call(0x0F, fcb), 0);
    // A DTA 16 bytes before the end of its segment (the segment wraps
    // round the top of memory to reach the buffer).
    const uint32_t at = (f.ctx.HeapAlloc(32)->Linear() + 15) & ~15u;
    const FarPtr dta{uint16_t((at >> 4) - 0x0FFF), 0xFFF0};
    ASSERT_EQ(dta.Linear(), at);
    f.mem().Fill(dta, 16, '.');
    f.SetDta(dta);
    read_al = f.Call(0x14, fcb);
    record_after = f.mem().Read8(fcb.Plus(0x20));
    f.Records(fcb, 8, 0);
    block_al = f.Call(0x27, fcb, 2, &block_cx);  // 16 bytes: fit
    f.Records(fcb, 17, 0);
    write_al = f.Call(0x22, fcb);  // 17: one too many
    dta_after = f.Text(dta, 16);
  });
  EXPECT_EQ(read_al, 0x02);
  EXPECT_EQ(record_after, 0);
  EXPECT_EQ(block_al, 0x00);
  EXPECT_EQ(block_cx, 2);
  EXPECT_EQ(write_al, 0x02);
  EXPECT_EQ(dta_after, std::string(16, 'x'));
  EXPECT_EQ(ReadFile(drive / "DATA.BIN"), std::string(256, 'x'));
}

TEST_F(Fcbs, ASearchFillsTheDirectoryEntryAndFindsDirectoriesOnlyWhenAsked) {
  WriteFile(drive / "FILE.TXT", std::string(300, 'a'));
  fs::create_directory(drive / "SUB.TXT");
  std::vector<std::string> names;
  uint32_t size = 0;
  uint8_t file_attr = 0, dir_attr = 0, ext_flag = 0, ext_drive = 0;
  RunWith([&](FcbCalls& f) {
    const FarPtr dta = *f.ctx.HeapAlloc(64);
    f.SetDta(dta);
    const FarPtr all = f.Fcb("????????TXT");
    for (uint8_t al = f.Call(0x11, all); al == 0; al = f.Call(0x12, all)) {
      names.push_back(f.Text(dta.Plus(1), 11));
      size = f.mem().Read32(dta.Plus(1 + 0x1C));
      file_attr = f.mem().Read8(dta.Plus(1 + 0x0B));
    }
    const FarPtr dirs = f.Fcb("SUB     TXT", 0x10);
    ASSERT_EQ(f.Call(0x11, dirs), 0);
    ext_flag = f.mem().Read8(dta);
    ext_drive = f.mem().Read8(dta.Plus(7));
    dir_attr = f.mem().Read8(dta.Plus(8 + 0x0B));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"FILE    TXT"}));  // not the directory
  EXPECT_EQ(size, 300u);
  EXPECT_EQ(file_attr, 0x20);
  EXPECT_EQ(ext_flag, 0xFF);
  EXPECT_EQ(ext_drive, 3);  // C:
  EXPECT_EQ(dir_attr, 0x10);
}

TEST_F(Fcbs, NamesThatWouldLeaveTheirDirectoryAreRefused) {
  // Drive D: is a folder of C:, which holds a file D: must not reach.
  const fs::path root = drive / "ROOT";
  fs::create_directory(root);
  fs::create_directory(root / "SUB");
  WriteFile(drive / "SECRET.TXT", "secret");
  WriteFile(root / "SUB" / "INNR.TXT", "inner");
  WriteFile(root / "T.DAT", "t");
  config.drives['D'] = DriveConfig{root};
  std::vector<uint8_t> al;
  RunWith([&](FcbCalls& f) {
    auto d = [&f](std::string_view name) { return f.Fcb(name, std::nullopt, 4); };
    for (const char* name : {"..\\SECRTTXT", "../SECRTTXT", "SUB\\INNRTXT", "C:SECRETTXT", ".       ..."})
      al.push_back(f.Call(0x0F, d(name)));
    al.push_back(f.Call(0x16, d("SUB\\NEW TXT")));
    al.push_back(f.Call(0x13, d("..\\????TXT")));
    const FarPtr rename = d("T       DAT");
    for (size_t i = 0; i < 11; ++i) f.mem().Write8(rename.Plus(int32_t(0x11 + i)), uint8_t("..\\T    DAT"[i]));
    al.push_back(f.Call(0x17, rename));
    al.push_back(f.Call(0x23, d("..\\SECRTTXT")));
    al.push_back(f.Call(0x0F, d("T       DAT")));  // a name in the drive's own directory opens
  });
  EXPECT_EQ(al, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(ReadFile(drive / "SECRET.TXT"), "secret");
  EXPECT_EQ(ReadFile(root / "T.DAT"), "t");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "SUB"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST_F(Fcbs, MoreOpenFcbsThanDosKeepsFilesForStillReachTheirFiles) {
  constexpr int kFiles = 12;
  for (int i = 0; i < kFiles; ++i) WriteFile(drive / ("F" + std::to_string(i) + ".DAT"), "file " + std::to_string(i));
  std::vector<std::string> got;
  std::string from_copy;
  RunWith([&](FcbCalls& f) {
    const FarPtr dta = *f.ctx.HeapAlloc(128);
    f.SetDta(dta);
    std::vector<FarPtr> fcbs;
    for (int i = 0; i < kFiles; ++i) {
      std::string padded = "F" + std::to_string(i);
      padded.resize(8, ' ');
      fcbs.push_back(f.Fcb(padded + "DAT"));
      ASSERT_EQ(f.Call(0x0F, fcbs.back()), 0);
    }
    for (const FarPtr fcb : fcbs) {
      f.mem().Fill(dta, 128, 0);
      f.Call(0x14, fcb);
      got.push_back(f.mem().ReadAsciiz(dta));
    }
    // A copy of an open FCB reaches the same file.
    const FarPtr copy = f.Fcb("");
    for (int i = 0; i < 37; ++i) f.mem().Write8(copy.Plus(i), f.mem().Read8(fcbs[3].Plus(i)));
    f.Records(copy, 4, 1);
    f.mem().Fill(dta, 128, 0);
    f.Call(0x21, copy);
    from_copy = f.mem().ReadAsciiz(dta);
  });
  ASSERT_EQ(got.size(), size_t(kFiles));
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(got[size_t(i)], "file " + std::to_string(i));
  EXPECT_EQ(from_copy, " 3");
}

TEST_F(Fcbs, WritesFailWithAl1OnAFullDriveAndNothingCreatesOnAReadOnlyOne) {
  WriteFile(drive / "OLD.DAT", "old");
  TempDir other{"fcb_ro"};
  WriteFile(other / "RO.DAT", "ro");
  config.drives['C'].size_limit = 64 * 1024;
  config.drives['D'] = DriveConfig{other.path()};
  config.drives['D'].read_only = true;
  uint8_t full_al = 0, fit_al = 0, ro_create = 0, ro_open = 0, ro_write = 0;
  RunWith([&](FcbCalls& f) {
    f.SetDta(*f.ctx.HeapAlloc(128));
    const FarPtr fcb = f.Fcb("NEW     DAT");
    ASSERT_EQ(f.Call(0x16, fcb), 0);
    f.Records(fcb, 128, 0);
    fit_al = f.Call(0x22, fcb);
    f.Records(fcb, 128, 1024);  // 128 KB on: over the limit
    full_al = f.Call(0x22, fcb);
    f.Call(0x10, fcb);
    ro_create = f.Call(0x16, f.Fcb("X       DAT", std::nullopt, 4));
    const FarPtr ro = f.Fcb("RO      DAT", std::nullopt, 4);
    ro_open = f.Call(0x0F, ro);
    ro_write = f.Call(0x15, ro);
  });
  EXPECT_EQ(fit_al, 0x00);
  EXPECT_EQ(full_al, 0x01);
  EXPECT_EQ(fs::file_size(drive / "NEW.DAT"), 128u);
  EXPECT_EQ(ro_create, 0xFF);
  EXPECT_EQ(ro_open, 0x00);
  EXPECT_EQ(ro_write, 0x01);
  EXPECT_FALSE(fs::exists(other / "X.DAT"));
  EXPECT_EQ(ReadFile(other / "RO.DAT"), "ro");
}

TEST_F(Fcbs, ABlockWriteOfNoRecordsSetsTheFileSize) {
  WriteFile(drive / "SIZE.DAT", std::string(100, 's'));
  uint32_t cut = 0, grown = 0;
  RunWith([&](FcbCalls& f) {
    const FarPtr fcb = f.Fcb("SIZE    DAT");
    ASSERT_EQ(f.Call(0x0F, fcb), 0);
    f.Records(fcb, 10, 3);
    f.Call(0x28, fcb, 0);
    cut = f.mem().Read32(fcb.Plus(0x10));
    f.Records(fcb, 10, 20);
    f.Call(0x28, fcb, 0);
    grown = f.mem().Read32(fcb.Plus(0x10));
    f.Call(0x10, fcb);
  });
  EXPECT_EQ(cut, 30u);
  EXPECT_EQ(grown, 200u);
  EXPECT_EQ(ReadFile(drive / "SIZE.DAT"), std::string(30, 's') + std::string(170, '\0'));
}

// Character devices through FCBs: a record read from the console holds the
// line typed (a partial record, padded with zeros), one from NUL is the end
// of the file; records written go to the screen and to the printer's spool
// file; a name with '?' names no device.
TEST_F(Fcbs, CharacterDevicesGiveAndTakeRecords) {
  config.spool_dir = drive / "SPOOL";
  uint8_t nul_read = 0xEE, con_read = 0xEE, prn_write = 0xEE, con_write = 0xEE, wildcard = 0;
  std::string line;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    FcbCalls f{ctx};
    const FarPtr dta = *ctx.HeapAlloc(16);
    f.SetDta(dta);
    const FarPtr nul = f.Fcb("NUL        "), prn = f.Fcb("PRN     TXT"), con = f.Fcb("CON        ");
    for (FarPtr fcb : {nul, prn, con}) EXPECT_EQ(f.Call(0x0F, fcb), 0);
    f.Records(nul, 8, 0);
    nul_read = f.Call(0x14, nul);
    f.mem().WriteBytes(dta, std::vector<uint8_t>{'P', '\r', '\n'});
    f.Records(prn, 3, 0);
    prn_write = f.Call(0x15, prn);
    f.mem().WriteBytes(dta, std::vector<uint8_t>{'o', 'k', '!'});
    f.Records(con, 3, 0);
    con_write = f.Call(0x15, con);
    f.mem().Fill(dta, 16, 'x');
    f.Records(con, 8, 0);
    con_read = f.Call(0x14, con);
    line = f.Text(dta, 9);
    wildcard = f.Call(0x0F, f.Fcb("NU?        "));
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  TypeText("hi\r");
  EXPECT_EQ(nul_read, 0x01);
  EXPECT_EQ(prn_write, 0x00);
  EXPECT_EQ(ReadFile(drive / "SPOOL" / "PRN.TXT"), "P\r\n");
  EXPECT_EQ(con_write, 0x00);
  EXPECT_EQ(con_read, 0x03);
  EXPECT_EQ(line, std::string("hi\r\n\0\0\0\0x", 9));
  EXPECT_EQ(screen, "ok!hi\r\n");
  EXPECT_EQ(wildcard, 0xFF);
}

}  // namespace
}  // namespace pc::dos::testing
