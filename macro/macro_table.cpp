#include "macro/macro_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace macro {

bool MacroTable::Create() {
  if (created()) return true;
  const std::optional<FarPtr> block = heap_.AllocateParagraphs(table_layout::Size);
  if (!block) return false;
  base_ = *block;
  Clear();
  return true;
}

void MacroTable::Clear() {
  pc::Memory& mem = m_.mem();
  mem.Write16(base_.Plus(table_layout::SlotCount), MaxMacros);
  for (uint16_t slot = 1; slot <= MaxMacros; ++slot) {
    mem.Write16(TriggerAt(slot), pc::kNoKey);
    mem.WriteFar(KeysAt(slot), FarPtr{});
    mem.WriteFar(NameAt(slot), FarPtr{});
  }
}

uint16_t MacroTable::FindMacro(KeyCode trigger) const {
  if (!created() || trigger == pc::kNoKey) return 0;
  for (uint16_t slot = 1; slot <= MaxMacros; ++slot)
    if (m_.mem().Read16(TriggerAt(slot)) == trigger) return slot;
  return 0;
}

FarPtr MacroTable::MacroKeysOf(KeyCode trigger) const {
  const uint16_t slot = FindMacro(trigger);
  return slot ? m_.mem().ReadFar(KeysAt(slot)) : FarPtr{};
}

FarPtr MacroTable::MacroNameOf(uint16_t slot) const {
  if (!created() || slot < 1 || slot > MaxMacros) return FarPtr{};
  return m_.mem().ReadFar(NameAt(slot));
}

uint16_t MacroTable::CountMacros() const {
  uint16_t n = 0;
  for (uint16_t slot = 1; created() && slot <= MaxMacros; ++slot)
    n += m_.mem().Read16(TriggerAt(slot)) != pc::kNoKey;
  return n;
}

KeyCode MacroTable::SlotTrigger(uint16_t slot) const {
  if (!created() || slot < 1 || slot > MaxMacros) return pc::kNoKey;
  return m_.mem().Read16(TriggerAt(slot));
}

namespace {

// The highest 1-based slot among the first `slots` trigger words at `words`
// that holds `key`, or 0. The words are compared eight at a time; every load
// stays inside the array of MaxMacros words (its last group is half a group).
#if defined(__SSE2__)
static_assert(MaxMacros % 8 == 4);
// The compares of the whole groups `group...` ORed together, written out.
template <size_t... group>
__m128i AnyEqual(const uint8_t* words, __m128i pattern, std::index_sequence<group...>) {
  return (_mm_setzero_si128() | ... |
          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 16 * group)), pattern));
}

uint16_t LastSlotOf(const uint8_t* words, uint16_t slots, KeyCode key) {
  if (slots == 0) return 0;
  const __m128i pattern = _mm_set1_epi16(int16_t(key));
  const auto load = [&](int group) {
    const auto* at = reinterpret_cast<const __m128i*>(words + 16 * group);
    return group < MaxMacros / 8 ? _mm_loadu_si128(at) : _mm_loadl_epi64(at);
  };
  // No key found is the common answer: a full table (the usual count) is
  // one test over every group, written out; the half group at the end is
  // loaded as 8 bytes and only its low half counts.
  if (slots == MaxMacros) {
    const __m128i half = _mm_and_si128(_mm_cmpeq_epi16(load(MaxMacros / 8), pattern), _mm_set_epi64x(0, -1));
    if (_mm_movemask_epi8(AnyEqual(words, pattern, std::make_index_sequence<MaxMacros / 8>()) | half) == 0)
      return 0;
  }
  // Bits 2i and 2i+1 of a group's mask stand for its word i; words past
  // `slots` do not count.
  const auto group_mask = [&](int group) {
    const int words_in = std::min(8, slots - 8 * group);
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(load(group), pattern))) & ((1u << (2 * words_in)) - 1);
  };
  for (int group = (slots - 1) / 8; group >= 0; --group)
    if (const unsigned mask = group_mask(group)) return uint16_t(8 * unsigned(group) + (std::bit_width(mask) - 1) / 2 + 1);
  return 0;
}
#else
uint16_t LastSlotOf(const uint8_t* words, uint16_t slots, KeyCode key) {
  for (uint16_t slot = slots; slot > 0; --slot) {
    uint16_t w;
    std::memcpy(&w, words + 2 * (slot - 1), sizeof w);
    if (w == key) return slot;
  }
  return 0;
}
#endif

}  // namespace

FarPtr MacroTable::ScanForTrigger(KeyCode key) const {
  // One backward scan over the trigger words straight from PC memory: the
  // slot count and the words as one host run where they do not wrap.
  const pc::Memory& mem = m_.mem();
  uint16_t slot = 0;
  if (const uint8_t* at = mem.Contiguous(base_, table_layout::Keys)) {
    uint16_t slots;
    std::memcpy(&slots, at + table_layout::SlotCount, sizeof slots);
    slot = LastSlotOf(at + table_layout::Triggers, std::min(slots, MaxMacros), key);
  } else {
    const uint16_t slots = std::min(mem.Read16(base_.Plus(table_layout::SlotCount)), MaxMacros);
    for (slot = slots; slot > 0 && mem.Read16(TriggerAt(slot)) != key; --slot) {
    }
  }
  return slot == 0 ? FarPtr{} : mem.ReadFar(KeysAt(slot));
}

uint32_t MacroTable::ListBytes(FarPtr list) const {
  return uint32_t(pc::Memory::KeyListBytes(m_.mem().Read16(list)));
}

uint32_t MacroTable::NameBytes(FarPtr name) const { return uint32_t(m_.mem().Read8(name)) + 1; }

void MacroTable::ReleaseList(FarPtr list) {
  const uint32_t bytes = ListBytes(list);
  if (before_release) before_release(list, bytes);
  heap_.Free(list, bytes);
}

void MacroTable::ReleaseName(FarPtr name) {
  if (!name.IsNull()) heap_.Free(name, NameBytes(name));
}

uint32_t MacroTable::LargestFreeWithout(FarPtr list, FarPtr name) const {
  const pc::dos::ProgramHeap::Block blocks[] = {
      {list, list.IsNull() ? 0 : ListBytes(list)},
      {name, name.IsNull() ? 0 : NameBytes(name)},
  };
  return heap_.LargestFreeIfFreed(blocks);
}

StoreResult MacroTable::StoreMacro(KeyCode trigger, FarPtr list, std::string_view name) {
  pc::Memory& mem = m_.mem();
  const uint16_t count = mem.Read16(list);
  if (count == 0) return StoreEmpty;
  if (!created() || trigger == pc::kNoKey) return StoreTableFull;
  if (name.size() > 255) name = name.substr(0, 255);

  // The old definition's memory counts as free when the new one is sized.
  // The test is made without releasing it, so a refusal leaves the table,
  // the old blocks and the heap exactly as they were.
  const uint16_t slot = FindMacro(trigger);
  const FarPtr old_list = slot ? mem.ReadFar(KeysAt(slot)) : FarPtr{};
  const FarPtr old_name = slot ? mem.ReadFar(NameAt(slot)) : FarPtr{};
  const uint32_t list_bytes = uint32_t(pc::Memory::KeyListBytes(count));
  const uint32_t needed = pc::dos::ProgramHeap::BlockBytes(list_bytes) +
                          (name.empty() ? 0 : pc::dos::ProgramHeap::BlockBytes(uint32_t(name.size()) + 1));
  if (count > MaxMacroKeys || needed > LargestFreeWithout(old_list, old_name)) return StoreNoMemory;
  uint16_t free_slot = 0;
  for (uint16_t s = 1; !slot && s <= MaxMacros && !free_slot; ++s)
    if (mem.Read16(TriggerAt(s)) == pc::kNoKey) free_slot = s;
  if (!slot && !free_slot) return StoreTableFull;

  // The caller's list is read before any block is released: it may be the
  // old definition itself.
  std::vector<uint8_t> keys = mem.ReadBytes(list.Plus(2), 2 * size_t(count));
  auto copy_keys = [&] {
    const FarPtr block = *heap_.Allocate(list_bytes);
    mem.Write16(block, count);
    mem.WriteBytes(block.Plus(2), keys);
    mem.Write16(block.Plus(int32_t(2 + 2 * count)), pc::kNoKey);
    return block;
  };
  if (slot) {
    // The old blocks go back and the new list takes the slot's reference in
    // one step the hook cannot interrupt.
    WithInterruptsHeldOff(m_, [&] {
      ReleaseList(old_list);
      ReleaseName(old_name);
      mem.WriteFar(NameAt(slot), FarPtr{});
      mem.WriteFar(KeysAt(slot), copy_keys());
    });
  } else {
    mem.WriteFar(KeysAt(free_slot), copy_keys());
    mem.Write16(TriggerAt(free_slot), trigger);
  }
  if (!name.empty()) {
    const FarPtr text = *heap_.Allocate(uint32_t(name.size()) + 1);
    mem.WritePString(text, name);
    mem.WriteFar(NameAt(slot ? slot : free_slot), text);
  }
  return StoreOk;
}

bool MacroTable::DeleteMacro(KeyCode trigger) {
  const uint16_t slot = FindMacro(trigger);
  if (!slot) return false;
  pc::Memory& mem = m_.mem();
  const FarPtr list = mem.ReadFar(KeysAt(slot));
  const FarPtr name = mem.ReadFar(NameAt(slot));
  mem.Write16(TriggerAt(slot), pc::kNoKey);
  mem.WriteFar(KeysAt(slot), FarPtr{});
  ReleaseList(list);
  ReleaseName(name);
  mem.WriteFar(NameAt(slot), FarPtr{});
  return true;
}

}  // namespace macro
