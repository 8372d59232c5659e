// Memory services on the real chain of memory control blocks, and the report.
#include "pc/dos/layout.h"
#include "pc/tests/dos_test_support.h"

namespace pc::dos::testing {
namespace {

using MemoryServices = DosFixture;

Mcb McbOf(Machine& m, uint16_t segment) { return m.mem().ReadRecord<Mcb>(FarPtr{uint16_t(segment - 1), 0}); }

TEST_F(MemoryServices, AllocateResizeFreeOnRealMcbs) {
  Regs a, b, too_big, grow_fail, grow_ok, shrink, free_a, max_after;
  Mcb mcb_a{}, mcb_b{};
  uint16_t psp = 0;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    psp = ctx.psp;
    // Give back all but 0x100 paragraphs of the program's block first.
    Regs q;
    q.ax = 0x4A00;
    q.es = ctx.psp;
    q.bx = 0x100;
    k.Int(0x21, q);
    a = k.Dos(0x4800, 0x20);
    b = k.Dos(0x4800, 0x10);
    mcb_a = McbOf(ctx.machine, a.ax);
    mcb_b = McbOf(ctx.machine, b.ax);
    too_big = k.Dos(0x4800, 0xFFFF);
    q = Regs{};
    q.ax = 0x4A00;
    q.es = a.ax;
    q.bx = 0x40;  // b is in the way
    grow_fail = k.Int(0x21, q);
    q.bx = 0x10;
    shrink = k.Int(0x21, q);
    q.bx = 0x20;  // back into its own freed tail
    grow_ok = k.Int(0x21, q);
    q = Regs{};
    q.ax = 0x4900;
    q.es = a.ax;
    free_a = k.Int(0x21, q);
    max_after = k.Dos(0x4800, 0xFFFF);
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_FALSE(a.cf());
  EXPECT_EQ(uint16_t(mcb_a.kind), 'M');
  EXPECT_EQ(uint16_t(mcb_a.owner), psp);
  EXPECT_EQ(uint16_t(mcb_a.size), 0x20);
  EXPECT_EQ(b.ax, a.ax + 0x21);  // first fit, right behind a
  EXPECT_EQ(uint16_t(mcb_b.size), 0x10);
  EXPECT_TRUE(too_big.cf());
  EXPECT_EQ(too_big.ax, 0x08);
  EXPECT_GT(too_big.bx, 0x1000);  // the largest free block
  EXPECT_TRUE(grow_fail.cf());
  EXPECT_EQ(grow_fail.ax, 0x08);
  EXPECT_EQ(grow_fail.bx, 0x20);
  EXPECT_FALSE(shrink.cf());
  EXPECT_FALSE(grow_ok.cf());
  EXPECT_FALSE(free_a.cf());
  EXPECT_TRUE(max_after.cf());
  EXPECT_EQ(max_after.bx, too_big.bx);
}

TEST_F(MemoryServices, ListOfListsLeadsToTheFirstMcb) {
  uint16_t first = 0;
  std::vector<ArenaBlock> walked;
  Dos* dp = nullptr;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    const Regs q = Calls(ctx).Dos(0x5200);
    first = ctx.machine.mem().Read16(FarPtr{q.es, uint16_t(q.bx - 2)});
    dp->arena().Blocks(walked);
    return 0;
  });
  Run([&](Machine&, Dos& d) {
    dp = &d;
    d.StartProgram("T.EXE", "");
  });
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(first + 1, walked.front().segment);
}

TEST_F(MemoryServices, TrashedArenaIsReported) {
  Regs alloc;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    Regs q;
    q.ax = 0x4A00;
    q.es = ctx.psp;
    q.bx = 0x100;
    k.Int(0x21, q);
    // Overwrite the signature of the free block behind the program.
    ctx.machine.mem().Write8(FarPtr{uint16_t(ctx.psp + 0x100), 0}, 'X');
    alloc = k.Dos(0x4800, 0x2000);
    ctx.machine.mem().Write8(FarPtr{uint16_t(ctx.psp + 0x100), 0}, 'Z');
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  EXPECT_TRUE(alloc.cf());
  EXPECT_EQ(alloc.ax, 0x07);
}

// A block size that runs past the end of memory wraps the chain around: to
// the block itself, or back to the first MCB. Walking it would never end;
// the calls report the arena trashed (or no such block) instead.
TEST_F(MemoryServices, AChainThatWrapsAroundIsTrashed) {
  struct Seen {
    Regs alloc, free, grow;
  };
  std::vector<Seen> seen;
  AddProgram("T", "T.EXE", [&](ProgramContext& ctx) {
    Calls k(ctx);
    k.Dos(0x4A00, 0x100);
    const uint16_t own_mcb = uint16_t(ctx.psp - 1);
    const FarPtr size_field{own_mcb, offsetof(Mcb, size)};
    const uint16_t kept = ctx.machine.mem().Read16(size_field);
    for (const uint16_t to : {own_mcb, kFirstMcb}) {
      ctx.machine.mem().Write16(size_field, uint16_t(to - own_mcb - 1));
      Seen s;
      s.alloc = k.Dos(0x4800, 0x2000);
      Regs q;
      q.ax = 0x4900;
      q.es = uint16_t(ctx.psp + 0x200);  // no block: DOS looks along the chain
      s.free = k.Int(0x21, q);
      s.grow = k.Dos(0x4A00, 0x300);
      seen.push_back(s);
      ctx.machine.mem().Write16(size_field, kept);
    }
    return 0;
  });
  Run([](Machine&, Dos& d) { d.StartProgram("T.EXE", ""); });
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.alloc.cf());
    EXPECT_EQ(s.alloc.ax, 0x07);
    EXPECT_TRUE(s.free.cf());
    EXPECT_EQ(s.free.ax, 0x09);
    EXPECT_TRUE(s.grow.cf());
  }
}

TEST_F(MemoryServices, ReportShowsOwnersAndFreeMemory) {
  MemoryReport during, after, before;
  Dos* dos_ptr = nullptr;
  uint16_t psp = 0;
  AddProgram("T", "PROG.EXE", [&](ProgramContext& ctx) {
    psp = ctx.psp;
    during = dos_ptr->MemReport();
    return 0;
  });
  Run([&](Machine&, Dos& d) {
    dos_ptr = &d;
    before = d.MemReport();
    d.StartProgram("PROG.EXE", "");
    after = d.MemReport();
  });
  ASSERT_FALSE(before.blocks.empty());
  EXPECT_EQ(before.blocks.back().owner, kOwnerFree);
  EXPECT_TRUE(before.blocks.back().last);
  EXPECT_EQ(after.free_bytes, before.free_bytes);  // everything came back
  EXPECT_NE(before.Text().find("DOS"), std::string::npos);
  EXPECT_NE(before.Text().find("bytes free"), std::string::npos);
  int owned = 0;
  for (const auto& b : during.blocks) {
    if (b.owner != psp) continue;
    ++owned;  // the environment and the program's block
    EXPECT_EQ(b.name, "PROG");
  }
  EXPECT_EQ(owned, 2);
  EXPECT_LT(during.free_bytes, before.free_bytes);
}

// The owner of an address follows every change of the chain, whether DOS
// makes it or a program writes an MCB itself, though the block found last
// is remembered between the questions.
TEST(ArenaOwners, TheOwnerFollowsEveryChangeOfTheChain) {
  auto mem = std::make_unique<Memory>();
  Arena arena(*mem, 0x1000, 0x9000);
  arena.Init();
  uint16_t a = 0, b = 0, largest = 0, paragraphs = 0;
  ASSERT_EQ(arena.Allocate(0x100, 0x0500, a, largest), DosError::None);
  ASSERT_EQ(arena.Allocate(0x100, 0x0600, b, largest), DosError::None);
  const uint32_t in_a = uint32_t(a) << 4, in_b = (uint32_t(b) + 0x80) << 4;
  EXPECT_EQ(arena.OwnerAt(in_b), 0x0600);
  EXPECT_EQ(arena.OwnerAt(in_b), 0x0600);
  EXPECT_EQ(arena.OwnerAt(in_a), 0x0500);
  EXPECT_EQ(arena.OwnerAt(uint32_t(b - 1) << 4), kOwnerFree);  // b's MCB itself
  ASSERT_EQ(arena.Free(b, paragraphs), DosError::None);
  EXPECT_EQ(arena.OwnerAt(in_b), kOwnerFree);
  // a grows over the freed block, whose old header stays in memory as it was.
  ASSERT_EQ(arena.Resize(a, 0x200, largest), DosError::None);
  EXPECT_EQ(arena.OwnerAt(in_b), 0x0500);
  // A program hands a's block to another owner by writing its MCB.
  mem->Write16(FarPtr{uint16_t(a - 1), 1}, 0x0700);
  EXPECT_EQ(arena.OwnerAt(in_b), 0x0700);
  EXPECT_EQ(arena.OwnerAt((uint32_t(a) + 0x300) << 4), kOwnerFree);
}

}  // namespace
}  // namespace pc::dos::testing
