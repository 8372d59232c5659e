// The tables DOS hands out by pointer where the tables probe cannot show
// their contents (DOSBox's differ): the national tables of 65h 02h-07h with
// the case map of 38h and the upper-casing calls agreeing with them, and the
// drive parameter blocks of 1Fh/32h, chained from the list of lists.
#include <string>
#include <vector>

#include "pc/dos/layout.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using Tables = DosFixture;

// The table 65h AL=`al` points at, with its size word first.
std::vector<uint8_t> NationalTable(Calls& k, ProgramContext& ctx, uint8_t al, Regs* answer = nullptr) {
  Memory& m = ctx.machine.mem();
  const FarPtr buf = *ctx.HeapAlloc(16);
  Regs q;
  q.ax = uint16_t(0x6500 | al);
  q.bx = 0xFFFF;
  q.dx = 0xFFFF;
  q.cx = 5;
  q.es = buf.segment;
  q.di = buf.offset;
  const Regs got = k.Int(0x21, q);
  if (answer) *answer = got;
  if (got.cf() || m.Read8(buf) != al) return {};
  const FarPtr table = m.ReadFar(buf.Plus(1));
  std::vector<uint8_t> bytes(size_t(m.Read16(table)) + 2);
  m.ReadBytes(table, bytes);
  return bytes;
}

TEST_F(Tables, NationalTablesFollowCodePage437AndTheCaseMapAgrees) {
  std::vector<uint8_t> tables[8];
  Regs short_buffer{}, other_page{}, yes{}, no{}, neither{};
  std::vector<uint8_t> mapped, upcased;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Memory& m = ctx.machine.mem();
    for (uint8_t al = 2; al <= 7; ++al) tables[al] = NationalTable(k, ctx, al);
    Regs q;
    q.ax = 0x6502;
    q.bx = 0xFFFF;
    q.dx = 0xFFFF;
    q.cx = 4;
    short_buffer = k.Int(0x21, q);
    q.cx = 5;
    q.bx = 850;
    other_page = k.Int(0x21, q);
    yes = k.Dos(0x6523, 0, 0, 'y');
    no = k.Dos(0x6523, 0, 0, 'N');
    neither = k.Dos(0x6523, 0, 0, 'x');
    // The case map routine of 38h and 65h 21h upper-case as the table does.
    const FarPtr info = *ctx.HeapAlloc(64);
    q = Regs{};
    q.ax = 0x3800;
    q.ds = info.segment;
    q.dx = info.offset;
    k.Int(0x21, q);
    const FarPtr map = m.ReadFar(info.Plus(0x12));
    const std::vector<uint8_t> sample = {'a', 'Z', 0x81, 0x82, 0x85, 0xA4, 0xE1};
    for (uint8_t c : sample) {
      Regs call = ctx.machine.CallerRegs();
      call.ax = c;
      ctx.machine.CallFar(map, call);
      mapped.push_back(call.al());
    }
    const FarPtr text = *ctx.HeapAlloc(16);
    m.WriteBytes(text, sample);
    q = Regs{};
    q.ax = 0x6521;
    q.cx = uint16_t(sample.size());
    q.ds = text.segment;
    q.dx = text.offset;
    k.Int(0x21, q);
    upcased.resize(sample.size());
    m.ReadBytes(text, upcased);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });

  // Upper case (02h) of 80h-FFh, the same table for file names (04h).
  ASSERT_EQ(tables[2].size(), 2u + 128);
  EXPECT_EQ(tables[2][0], 0x80);
  const auto upper = [&](uint8_t c) { return tables[2][2 + c - 0x80]; };
  EXPECT_EQ(upper(0x81), 0x9A);  // u-umlaut
  EXPECT_EQ(upper(0x82), 0x90);  // e-acute
  EXPECT_EQ(upper(0x85), 'A');   // a-grave has no capital of its own
  EXPECT_EQ(upper(0xA4), 0xA5);  // n-tilde
  EXPECT_EQ(upper(0x9A), 0x9A);
  EXPECT_EQ(upper(0xE1), 0xE1);  // not a letter
  EXPECT_EQ(tables[4], tables[2]);
  // Lower case (03h) of 00h-FFh: the way back where there is one.
  ASSERT_EQ(tables[3].size(), 2u + 256);
  EXPECT_EQ(tables[3][2 + 'Q'], 'q');
  EXPECT_EQ(tables[3][2 + 0x90], 0x82);
  EXPECT_EQ(tables[3][2 + 0x9A], 0x81);
  EXPECT_EQ(tables[3][2 + 'q'], 'q');
  EXPECT_EQ(tables[3][2 + 0x85], 0x85);
  // Collating (06h): case and accents do not count.
  ASSERT_EQ(tables[6].size(), 2u + 256);
  for (uint8_t c : {uint8_t('a'), uint8_t('A'), uint8_t(0x85), uint8_t(0x8E), uint8_t(0xA0)})
    EXPECT_EQ(tables[6][2 + c], 'A') << int(c);
  EXPECT_EQ(tables[6][2 + 0xA4], 'N');
  EXPECT_EQ(tables[6][2 + '1'], '1');
  EXPECT_LT(tables[6][2 + 'b'], tables[6][2 + 'C']);
  // File name characters (05h) and no DBCS ranges (07h).
  const std::string terminators = ".\"/\\[]:|<>+=;,";
  std::vector<uint8_t> names = {0x16, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x20, 0x02, 0x0E};
  names.insert(names.end(), terminators.begin(), terminators.end());
  EXPECT_EQ(tables[5], names);
  EXPECT_EQ(tables[7], (std::vector<uint8_t>{0, 0}));

  EXPECT_TRUE(short_buffer.cf());
  EXPECT_EQ(short_buffer.ax, 0x01);
  EXPECT_TRUE(other_page.cf());
  EXPECT_EQ(other_page.ax, 0x02);
  EXPECT_EQ(yes.ax, 1);
  EXPECT_EQ(no.ax, 0);
  EXPECT_EQ(neither.ax, 2);
  const std::vector<uint8_t> want = {'A', 'Z', 0x9A, 0x90, 'A', 0xA5, 0xE1};
  EXPECT_EQ(mapped, want);
  EXPECT_EQ(upcased, want);
}

// A drive parameter block as the program reads it.
struct Dpb {
  uint8_t al = 0;
  FarPtr at;
  std::vector<uint8_t> bytes;
  uint16_t Word(size_t i) const { return uint16_t(bytes[i] | bytes[i + 1] << 8); }
};

Dpb ReadDpb(Calls& k, ProgramContext& ctx, uint16_t ax, uint8_t dl) {
  Dpb b;
  const Regs got = k.Dos(ax, 0, 0, dl);
  b.al = got.al();
  if (b.al != 0) return b;
  b.at = FarPtr{got.ds, got.bx};
  b.bytes.resize(0x21);
  ctx.machine.mem().ReadBytes(b.at, b.bytes);
  return b;
}

TEST_F(Tables, DriveParameterBlocksDescribeEachDriveAndChainFromTheListOfLists) {
  const TempDir other{"dos_tables_d"};
  config.drives['D'] = DriveConfig{other.path()};
  config.drives['E'] = DriveConfig{other.path(), false, false, false, 64 * 1024};
  Dpb by_default, c, d, e, missing;
  Regs space_e{};
  std::vector<FarPtr> chain;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Memory& m = ctx.machine.mem();
    by_default = ReadDpb(k, ctx, 0x1F00, 0);
    c = ReadDpb(k, ctx, 0x3200, 3);
    d = ReadDpb(k, ctx, 0x3200, 4);
    e = ReadDpb(k, ctx, 0x3200, 5);
    missing = ReadDpb(k, ctx, 0x3200, 17);
    space_e = k.Dos(0x3600, 0, 0, 5);
    const Regs lol = k.Dos(0x5200);
    for (FarPtr p = m.ReadFar(FarPtr{lol.es, lol.bx}); p.offset != 0xFFFF && chain.size() < 30;
         p = m.ReadFar(p.Plus(0x19)))
      chain.push_back(p);
    return 0;
  });
  Run([](Machine&, Dos& dos) { dos.StartProgram("T.EXE", ""); });

  ASSERT_EQ(by_default.al, 0);
  ASSERT_EQ(c.al, 0);
  EXPECT_EQ(by_default.at, c.at);
  EXPECT_EQ(c.bytes[0], 2);  // C:
  EXPECT_EQ(d.bytes[0], 3);
  EXPECT_EQ(e.bytes[0], 4);
  EXPECT_EQ(missing.al, 0xFF);
  EXPECT_EQ(chain, (std::vector<FarPtr>{c.at, d.at, e.at}));
  // A 64 KB drive: 128 clusters of one 512-byte sector, its free clusters
  // as 36h counts them, a fixed disk.
  EXPECT_EQ(e.Word(0x02), 512);
  EXPECT_EQ(e.bytes[0x04], 0);  // one sector a cluster
  EXPECT_EQ(e.bytes[0x05], 0);
  EXPECT_EQ(e.Word(0x0D), 128 + 1);
  EXPECT_EQ(e.Word(0x1F), space_e.bx);
  EXPECT_EQ(e.bytes[0x17], 0xF8);
  // The first data sector lies behind the reserved sector, two FATs and
  // the root directory.
  EXPECT_EQ(e.Word(0x0B), e.Word(0x11) + 512 * 32 / 512);
  EXPECT_EQ(e.Word(0x11), 1 + 2 * e.Word(0x0F));
}

TEST_F(Tables, DriveParameterBlocksOfDos3KeepTheFatSizeInOneByte) {
  config.dos = DosVersion{3, 30, true};
  config.drives['C'].size_limit = 64 * 1024;
  Dpb c;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    c = ReadDpb(k, ctx, 0x1F00, 0);
    return 0;
  });
  Run([](Machine&, Dos& dos) { dos.StartProgram("T.EXE", ""); });
  ASSERT_EQ(c.al, 0);
  EXPECT_EQ(c.bytes[0x0F], 1);  // 130 FAT entries fill one sector
  EXPECT_EQ(c.Word(0x10), 1 + 2 * 1);  // the directory right behind the FATs
  EXPECT_EQ(c.bytes[0x16], 0xF8);
  EXPECT_EQ(c.Word(0x18), 0xFFFF);  // the last block: C: is the only drive
}

}  // namespace
}  // namespace pc::dos::testing
