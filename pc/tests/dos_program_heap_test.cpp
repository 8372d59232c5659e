// The program heap over PC memory: blocks, the free chain, the top and the
// end that going resident moves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "pc/program/program_heap.h"

namespace pc::dos {
namespace {

struct HeapFixture : ::testing::Test {
  std::unique_ptr<Memory> mem = std::make_unique<Memory>();
  FarPtr org{0x2000, 0};
  FarPtr top = org;
  FarPtr end{0x2100, 0};  // 4096 bytes
  ProgramHeap heap{*mem, org, top, end};

  FarPtr Alloc(uint32_t bytes) {
    const std::optional<FarPtr> p = heap.Allocate(bytes);
    EXPECT_TRUE(p) << bytes << " bytes";
    return p.value_or(FarPtr{});
  }
  std::vector<std::pair<uint32_t, uint32_t>> FreeChain() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    heap.ForEachFree([&](ProgramHeap::FreeBlock b) { out.emplace_back(b.linear - org.Linear(), b.bytes); });
    return out;
  }
};

using Chain = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(HeapFixture, FreedBlocksMergeWithTheirNeighboursAndTheTopComesDown) {
  const FarPtr a = Alloc(10), b = Alloc(16), c = Alloc(1), d = Alloc(100);
  EXPECT_EQ(b.Linear() - a.Linear(), 16u);  // 10 bytes take two units
  EXPECT_EQ(c.Linear() - b.Linear(), 16u);
  EXPECT_EQ(d.Linear() - c.Linear(), 8u);
  EXPECT_EQ(top.Linear() - org.Linear(), 144u);
  EXPECT_EQ(heap.TotalFree(), 4096u - 144u);

  ASSERT_TRUE(heap.Free(b, 16));
  EXPECT_EQ(FreeChain(), (Chain{{16, 16}}));
  ASSERT_TRUE(heap.Free(a, 10));  // merges with b's block after it
  EXPECT_EQ(FreeChain(), (Chain{{0, 32}}));
  ASSERT_TRUE(heap.Free(d, 100));  // ends at the top: the top comes down
  EXPECT_EQ(top.Linear() - org.Linear(), 40u);
  EXPECT_EQ(FreeChain(), (Chain{{0, 32}}));
  ASSERT_TRUE(heap.Free(c, 1));  // merges with the free block before it, and reaches the top
  EXPECT_EQ(top, org);
  EXPECT_EQ(FreeChain(), Chain{});
  EXPECT_EQ(heap.TotalFree(), 4096u);
}

TEST_F(HeapFixture, FirstFitSplitsAFreeBlockAndTheChainLivesInPcMemory) {
  const FarPtr a = Alloc(64);
  Alloc(8);
  ASSERT_TRUE(heap.Free(a, 64));
  // The node in the free block: next (none), then its size.
  EXPECT_EQ(mem->ReadFar(a), FarPtr{});
  EXPECT_EQ(mem->Read32(a.Plus(4)), 64u);
  const FarPtr b = Alloc(24);
  EXPECT_EQ(b, a);
  EXPECT_EQ(FreeChain(), (Chain{{24, 40}}));
  EXPECT_EQ(mem->Read32(FarPtr{0x2001, 8}.Plus(4)), 40u);  // the rest, at 2001:0008
}

TEST_F(HeapFixture, RefusesWhatIsNotOneOfItsBlocks) {
  const FarPtr a = Alloc(32);
  Alloc(32);
  ASSERT_TRUE(heap.Free(a, 32));
  const Chain before = FreeChain();
  const FarPtr top_before = top;
  struct Case {
    const char* what;
    FarPtr block;
    uint32_t bytes;
  };
  const Case cases[] = {
      {"freed twice", a, 32},
      {"overlapping free memory", a.Plus(8), 8},
      {"below the heap", FarPtr{0x1FFF, 0}, 8},
      {"above the top", top, 8},
      {"reaching past the top", a.Plus(32), 40},
      {"misaligned", a.Plus(36), 4},
      {"no bytes", a.Plus(32), 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(heap.Free(c.block, c.bytes)) << c.what;
    EXPECT_EQ(FreeChain(), before) << c.what;
    EXPECT_EQ(top, top_before) << c.what;
  }
}

TEST_F(HeapFixture, FreeSpaceFollowsTheHeapEnd) {
  const FarPtr a = Alloc(200);
  Alloc(8);
  ASSERT_TRUE(heap.Free(a, 200));
  EXPECT_EQ(heap.LargestFree(), 4096u - 208u);
  // Going resident keeps 500 bytes beyond the top, in whole paragraphs.
  end = FarPtr{uint16_t(top.segment + 500 / 16), top.offset};
  EXPECT_EQ(heap.LargestFree(), 496u);
  EXPECT_EQ(heap.TotalFree(), 200u + 496u);
  EXPECT_FALSE(heap.Allocate(497));
  EXPECT_EQ(heap.Allocate(200), a);
  EXPECT_TRUE(heap.Allocate(496));
  EXPECT_EQ(heap.TotalFree(), 0u);
  EXPECT_FALSE(heap.Allocate(1));
}

TEST_F(HeapFixture, ParagraphBlocksComeFromTheTopAndLeaveNoGapUnused) {
  Alloc(8);
  const std::optional<FarPtr> p = heap.AllocateParagraphs(20);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (FarPtr{0x2001, 0}));
  EXPECT_EQ(top, (FarPtr{0x2003, 0}));
  EXPECT_EQ(FreeChain(), (Chain{{8, 8}}));  // the gap below the paragraph
  EXPECT_FALSE(heap.AllocateParagraphs(4096));
  EXPECT_EQ(top, (FarPtr{0x2003, 0}));
}

// Thousands of random allocations and frees against a model of the blocks:
// blocks never overlap, stay inside the heap, keep their contents, and the
// free figures add up.
TEST_F(HeapFixture, RandomSequenceAgainstAModel) {
  std::mt19937 rng(14);
  std::map<uint32_t, std::pair<uint32_t, uint8_t>> live;  // linear -> bytes, fill byte
  auto check_contents = [&] {
    for (const auto& [at, v] : live)
      for (uint32_t i = 0; i < v.first; ++i)
        ASSERT_EQ(mem->Read8(at + i), v.second) << "block at " << std::hex << at;
  };
  for (int step = 0; step < 4000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      const uint32_t bytes = 1 + uint32_t(rng() % 300);
      const std::optional<FarPtr> p = heap.Allocate(bytes);
      if (!p) {
        EXPECT_LT(heap.LargestFree(), ProgramHeap::BlockBytes(bytes));
        continue;
      }
      const uint32_t at = p->Linear();
      EXPECT_GE(at, org.Linear());
      EXPECT_LE(at + bytes, end.Linear());
      auto next = live.lower_bound(at);
      if (next != live.end()) {
        EXPECT_LE(at + bytes, next->first);
      }
      if (next != live.begin()) {
        EXPECT_LE(std::prev(next)->first + std::prev(next)->second.first, at);
      }
      const uint8_t fill = uint8_t(rng());
      mem->Fill(*p, bytes, fill);
      live[at] = {bytes, fill};
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      ASSERT_TRUE(heap.Free(FarPtr{uint16_t(it->first >> 4), uint16_t(it->first & 15)}, it->second.first));
      live.erase(it);
    }
    uint32_t used = 0;
    for (const auto& [at, v] : live) used += ProgramHeap::BlockBytes(v.first);
    ASSERT_EQ(heap.TotalFree() + used, 4096u) << "step " << step;
    if (step % 97 == 0) check_contents();
  }
  check_contents();
  for (const auto& [at, v] : live) ASSERT_TRUE(heap.Free(FarPtr{uint16_t(at >> 4), uint16_t(at & 15)}, v.first));
  EXPECT_EQ(top, org);
  EXPECT_EQ(heap.LargestFree(), 4096u);
}

}  // namespace
}  // namespace pc::dos
