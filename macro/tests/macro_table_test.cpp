// The macro table over PC memory and a program heap: slot order, the
// failure rules of StoreMacro, and that a refused store leaves every byte
// as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "macro/macro_table.h"

namespace macro {
namespace {

using pc::FarPtr;

struct TableFixture : ::testing::Test {
  std::unique_ptr<pc::Machine> m = std::make_unique<pc::Machine>();
  FarPtr org{0x2000, 0};
  FarPtr top = org;
  FarPtr end{0x3000, 0};
  pc::dos::ProgramHeap heap{m->mem(), org, top, end};
  MacroTable table{*m, heap};
  FarPtr caller_list{0x6000, 0};  // the caller's own KeyList

  void SetUp() override { ASSERT_TRUE(table.Create()); }

  // Leaves `pool` bytes of heap beyond what is allocated now (as going
  // resident with that much macro memory does).
  void KeepPool(uint32_t pool) {
    const uint32_t at = top.Linear() + pool;
    end = FarPtr{uint16_t(at >> 4), uint16_t(at & 15)};
  }

  StoreResult Store(KeyCode trigger, const std::vector<KeyCode>& keys, std::string_view name = "") {
    m->mem().WriteKeyList(caller_list, keys);
    return table.StoreMacro(trigger, caller_list, name);
  }
  std::vector<KeyCode> KeysOf(KeyCode trigger) {
    const FarPtr list = table.MacroKeysOf(trigger);
    return list.IsNull() ? std::vector<KeyCode>{} : m->mem().ReadKeyList(list);
  }
  std::string NameOf(uint16_t slot) {
    const FarPtr name = table.MacroNameOf(slot);
    return name.IsNull() ? "(none)" : m->mem().ReadPString(name);
  }
  // Every byte of the table and the heap, and the heap top.
  std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> bytes = m->mem().ReadBytes(org, end.Linear() - org.Linear());
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(top.Packed() >> (8 * i)));
    return bytes;
  }
};

std::vector<KeyCode> Keys(size_t n, KeyCode first = 0x1E61) {
  std::vector<KeyCode> k(n);
  for (size_t i = 0; i < n; ++i) k[i] = KeyCode(first + i);
  return k;
}

TEST_F(TableFixture, NewMacrosFillTheLowestFreeSlot) {
  for (KeyCode t : std::initializer_list<KeyCode>{0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}) ASSERT_EQ(Store(t, Keys(2)), StoreOk);
  EXPECT_EQ(table.CountMacros(), 5);
  ASSERT_TRUE(table.DeleteMacro(0x3D00));
  EXPECT_FALSE(table.DeleteMacro(0x3D00));
  EXPECT_EQ(table.SlotTrigger(3), pc::kNoKey);
  EXPECT_EQ(table.MacroNameOf(3), FarPtr{});
  ASSERT_EQ(Store(0x4400, Keys(1), "ten"), StoreOk);
  EXPECT_EQ(table.FindMacro(0x4400), 3);
  EXPECT_EQ(table.SlotTrigger(3), 0x4400);
  EXPECT_EQ(NameOf(3), "ten");
  EXPECT_EQ(table.CountMacros(), 5);
  // The stored list is a copy, terminated, in the table's own memory.
  const FarPtr list = table.MacroKeysOf(0x4400);
  EXPECT_NE(list, caller_list);
  EXPECT_EQ(m->mem().Read16(list.Plus(4)), pc::kNoKey);
  EXPECT_EQ(table.ScanForTrigger(0x4400), list);
  EXPECT_EQ(table.ScanForTrigger(0x4500), FarPtr{});
}

TEST_F(TableFixture, RedefinitionReplacesTheListAndAnEmptyNameDropsTheOldOne) {
  ASSERT_EQ(Store(0x3B00, Keys(3), "three"), StoreOk);
  const uint32_t free_before = heap.TotalFree();
  ASSERT_EQ(Store(0x3B00, Keys(5, 0x1F73)), StoreOk);
  EXPECT_EQ(table.FindMacro(0x3B00), 1);
  EXPECT_EQ(KeysOf(0x3B00), Keys(5, 0x1F73));
  EXPECT_EQ(NameOf(1), "(none)");
  EXPECT_EQ(table.CountMacros(), 1);
  // Old list (10 bytes, two units) and name (6 bytes, one unit) back; new list 14 bytes (two units).
  EXPECT_EQ(heap.TotalFree(), free_before + 16 + 8 - 16);
  // The caller's list may be the stored one itself.
  ASSERT_EQ(table.StoreMacro(0x3B00, table.MacroKeysOf(0x3B00), "again"), StoreOk);
  EXPECT_EQ(KeysOf(0x3B00), Keys(5, 0x1F73));
  EXPECT_EQ(NameOf(1), "again");
}

TEST_F(TableFixture, RefusalsChangeNothing) {
  ASSERT_EQ(Store(0x3B00, Keys(3), "kept"), StoreOk);
  KeepPool(48);
  const std::vector<uint8_t> before = Snapshot();
  struct Case {
    const char* what;
    KeyCode trigger;
    std::vector<KeyCode> keys;
    const char* name;
    StoreResult result;
  };
  const Case cases[] = {
      {"empty list", 0x3C00, {}, "x", StoreEmpty},
      {"empty redefinition", 0x3B00, {}, "", StoreEmpty},
      // 48 free bytes (and the old 16 + 8 for a redefinition).
      {"new list too long", 0x3C00, Keys(23), "", StoreNoMemory},
      {"new list and name too long", 0x3C00, Keys(20), "name", StoreNoMemory},
      {"redefinition too long", 0x3B00, Keys(35), "", StoreNoMemory},
      {"redefinition with a name too long", 0x3B00, Keys(32), "kept", StoreNoMemory},
      {"more than 1000 keys", 0x3C00, Keys(1001), "", StoreNoMemory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Store(c.trigger, c.keys, c.name), c.result) << c.what;
    EXPECT_TRUE(Snapshot() == before) << c.what;
    EXPECT_EQ(KeysOf(0x3B00), Keys(3)) << c.what;
    EXPECT_EQ(NameOf(1), "kept") << c.what;
  }
  // What fits only because the old definition's memory counts as free.
  ASSERT_EQ(Store(0x3B00, Keys(32), ""), StoreOk);
  EXPECT_EQ(KeysOf(0x3B00), Keys(32));
  EXPECT_EQ(heap.TotalFree(), 0u);
}

TEST_F(TableFixture, AFullTableTakesRedefinitionsOnly) {
  for (KeyCode t = 1; t <= MaxMacros; ++t) ASSERT_EQ(Store(KeyCode(0x1000 + t), Keys(1)), StoreOk);
  // The hook's scan finds every trigger in its own slot, and nothing else.
  for (uint16_t slot = 1; slot <= MaxMacros; ++slot) {
    const KeyCode t = table.SlotTrigger(slot);
    EXPECT_EQ(table.ScanForTrigger(t), m->mem().ReadFar(table.address().Plus(table_layout::Keys + 4 * (slot - 1))));
  }
  for (KeyCode k : std::initializer_list<KeyCode>{0x1000, 0x1065, 0x0010, 0x3B00, 0xFFFF}) EXPECT_EQ(table.ScanForTrigger(k), FarPtr{}) << k;
  const std::vector<uint8_t> before = Snapshot();
  EXPECT_EQ(Store(0x3B00, Keys(1)), StoreTableFull);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(Store(0x1000 + MaxMacros, Keys(4), "last"), StoreOk);
  EXPECT_EQ(table.FindMacro(0x1000 + MaxMacros), MaxMacros);
  EXPECT_EQ(NameOf(MaxMacros), "last");
}

// The hook's scan over the raw layout: a trigger in every slot position,
// a duplicate lower down (the higher slot wins), slot counts that end inside
// a group of words, and the key 0000h (which padding must not match).
TEST_F(TableFixture, TheScanFindsTheHighestSlotWithinTheSlotCount) {
  pc::Memory& mem = m->mem();
  const FarPtr base = table.address();
  const auto trigger = [&](uint16_t slot) { return base.Plus(table_layout::Triggers + 2 * (slot - 1)); };
  const auto list_of = [](uint16_t slot) { return FarPtr{0x7000, uint16_t(0x10 * slot)}; };
  for (uint16_t slot = 1; slot <= MaxMacros; ++slot)
    mem.WriteFar(base.Plus(table_layout::Keys + 4 * (slot - 1)), list_of(slot));
  for (const KeyCode key : {KeyCode(0x0000), KeyCode(0x3B00)}) {
    for (const uint16_t count : std::initializer_list<uint16_t>{1, 4, 5, 7, 8, 9, 96, 97, 99, 100}) {
      mem.Write16(base.Plus(table_layout::SlotCount), count);
      for (uint16_t slot = 1; slot <= MaxMacros; ++slot) {
        for (uint16_t s = 1; s <= MaxMacros; ++s) mem.Write16(trigger(s), 0x1234);
        mem.Write16(trigger(slot), key);
        mem.Write16(trigger(1), key);
        const FarPtr expected = slot <= count ? list_of(slot) : list_of(1);
        ASSERT_EQ(table.ScanForTrigger(key), expected) << "key " << key << " count " << count << " slot " << slot;
      }
      for (uint16_t s = 1; s <= MaxMacros; ++s) mem.Write16(trigger(s), 0x1234);
      EXPECT_EQ(table.ScanForTrigger(key), FarPtr{}) << "count " << count;
    }
  }
}

TEST_F(TableFixture, DeletingGivesTheBlocksBackAtOnce) {
  const uint32_t free_empty = heap.TotalFree();
  ASSERT_EQ(Store(0x3B00, Keys(100), "a name"), StoreOk);
  std::vector<std::pair<FarPtr, uint32_t>> released;
  table.before_release = [&](FarPtr list, uint32_t bytes) { released.emplace_back(list, bytes); };
  const FarPtr list = table.MacroKeysOf(0x3B00);
  ASSERT_TRUE(table.DeleteMacro(0x3B00));
  EXPECT_EQ(released, (std::vector<std::pair<FarPtr, uint32_t>>{{list, 204}}));
  EXPECT_EQ(heap.TotalFree(), free_empty);
  EXPECT_EQ(table.CountMacros(), 0);
  EXPECT_EQ(table.FindMacro(0x3B00), 0);
}

}  // namespace
}  // namespace macro
