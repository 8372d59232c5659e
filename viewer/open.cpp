// Opening and checking a help file, closing it, placing its window, and
// reading what is kept in the file: names, index entries and topics.
#include <algorithm>

#include "viewer/help_window.h"

namespace viewer {

namespace {
// A block of PC memory as bytes the unit can work on in place.
std::span<uint8_t> Bytes(pc::Memory& mem, pc::FarPtr p, size_t n) {
  // The span is one flat run from the block's linear address, so it relies on Allocate's refusal
  // of blocks that pass the end of memory.
  return std::span<uint8_t>(mem.Linear(p.Linear()), n);
}
}  // namespace

// head_ is the next slot to write, and head_ == tail_ means empty, so one slot must stay unused.
// After 20 pushes into a fresh ring head_ is back at 0, tail_ moves to 1 and 19 entries remain.
void HistoryRing::Push(const HistoryEntry& e) {
  entries_[head_] = e;
  head_ = uint8_t((head_ + 1) % kEntries);
  if (head_ == tail_) tail_ = uint8_t((tail_ + 1) % kEntries);  // full: the oldest goes
}

bool HistoryRing::Pop(HistoryEntry& e) {
  if (Empty()) return false;
  // Adding kEntries - 1 steps back one slot without going negative: from 0 it gives 19.
  head_ = uint8_t((head_ + kEntries - 1) % kEntries);
  e = entries_[head_];
  return true;
}

HelpUnit::HelpUnit(screen::Screen& s, windows::WindowLibrary& lib, screen::FarHeap& heap,
                   pc::FarPtr help_keys, pc::FarPtr pick_keys)
    : s_(s), lib_(lib), heap_(heap), io_(s.machine()), help_keys_(help_keys), pick_keys_(pick_keys) {}

// Refuses zero bytes and sizes beyond 16 bits, which lets callers narrow an accepted size to
// uint16_t for a file read. On failure `p` is null, so a later Release of it does nothing.
bool HelpUnit::Allocate(pc::FarPtr& p, uint32_t bytes) {
  pc::FarPtr block{};
  // Blocks are worked on in place, so one must not wrap at the end of memory.
  if (bytes == 0 || bytes > 0xFFFF || !heap_.Allocate(bytes, block) ||
      block.Linear() + bytes > pc::kAddressSpace) {
    if (!block.IsNull()) heap_.Free(block, bytes);
    p = pc::FarPtr{};
    return false;
  }
  p = block;
  return true;
}

// `bytes` must be the size given to Allocate, as the block's length is not kept with the pointer.
// Clearing `p` makes a second call harmless.
void HelpUnit::Release(pc::FarPtr& p, uint32_t bytes) {
  if (p.IsNull()) return;
  heap_.Free(p, bytes);
  p = pc::FarPtr{};
}

uint8_t HelpUnit::OpenHelp(std::string_view name, uint8_t left, uint8_t top, uint8_t height,
                           uint8_t index_columns, const HelpColors& colors, bool prepare,
                           HelpWindow*& out) {
  // Cleared first, so each failing return leaves the caller with null.
  out = nullptr;
  auto record = std::make_unique<HelpWindow>();
  HelpWindow& hw = *record;
  if (!Allocate(hw.Record, kHelpRecordBytes)) return OpenNoMemory;
  if (!Allocate(hw.Scratch, kScratchBytes)) {
    FreeRecord(hw);
    return OpenNoMemory;
  }
  uint16_t handle = 0;
  // Scratch serves in turn for the file name, the header and the topic index entries, so each must
  // be used up before the next read. Until this call succeeds there is no handle, and failures
  // free the record without closing.
  if (const uint8_t e = io_.OpenOnPath(name, hw.Scratch, handle); e != 0) {
    FreeRecord(hw);
    return e;
  }
  hw.HelpFile = handle;
  const auto fail = [&](uint8_t code) {
    io_.Close(hw.HelpFile);
    FreeRecord(hw);
    return code;
  };
  uint16_t got = 0;
  if (const uint8_t e = io_.ReadAt(handle, 0, helpc::kHeaderSize, hw.Scratch, got); e != 0)
    return fail(e);
  if (got < helpc::kHeaderSize) return fail(OpenShortFile);
  pc::Memory& mem = s_.machine().mem();
  helpc::ParseHeader(Bytes(mem, hw.Scratch, helpc::kHeaderSize), hw.Header);
  if (!hw.Header.IdValid()) return fail(OpenBadId);
  // A file that ends inside its own tables reads short: the same refusal as
  // a file shorter than its header.
  if (const uint8_t e = io_.Size(handle, hw.FileSize); e != 0) return fail(e);
  // This comes before the topic index is read, so the tables are known to lie inside the file by
  // then.
  if (hw.Header.TextsOffset() > hw.FileSize) return fail(OpenShortFile);
  if (const uint8_t e = CheckTopicTexts(hw); e != OpenOk) return fail(e);

  // At least one byte, because Allocate refuses zero. FreeRecord and the decoders work out the
  // same size again, so the expressions must stay alike.
  if (!Allocate(hw.TopicText, std::max<uint16_t>(hw.Header.LargestTopic, 1))) return fail(OpenNoMemory);
  const helpc::HelpHeader& h = hw.Header;
  // As many columns of names as fit beside the frame and margins, and no
  // more than the caller asked for.
  const int fit = h.NameSize <= 1 ? 0 : std::max(0, h.Width - 4) / (h.NameSize - 1);
  // A name takes NameSize - 1 columns: with Width 60 and NameSize 21, 56 / 20 gives two columns at
  // most. A result of 0 makes RunIndex return at once without a choice.
  hw.IndexColumns = uint8_t(std::min<int>(index_columns, fit));
  hw.Left = left;
  hw.Top = top;
  hw.Width = h.Width;
  hw.Height = height;
  // Converted once here; the window, the index and the page layout then all use the stored
  // attributes.
  for (size_t i = 0; i < colors.size(); ++i) hw.Colors[i] = s_.ToMonoAttr(colors[i]);
  if (prepare && (!CreateWindow(hw) || !LoadNames(hw))) return fail(OpenNoMemory);

  // The pointer is taken before the move empties `record`. It stays valid while records_ grows,
  // since the vector moves only the owners and not the HelpWindow itself.
  out = record.get();
  records_.push_back(std::move(record));
  return OpenOk;
}

uint8_t HelpUnit::CheckTopicTexts(HelpWindow& hw) {
  // A file cut short can keep its tables and lose its topics: its index
  // would show and none of what it lists could. Every used entry of the
  // topic index must point at text inside the file.
  constexpr uint16_t kEntriesPerRead = kScratchBytes / helpc::kIndexEntrySize;
  pc::Memory& mem = s_.machine().mem();
  const uint16_t slots = hw.Header.TopicSlots;
  // Reads as many whole entries as Scratch holds. The 32-bit counter cannot wrap below a slot
  // count near 65535.
  for (uint32_t first = 0; first < slots; first += kEntriesPerRead) {
    const uint16_t n = uint16_t(std::min<uint32_t>(kEntriesPerRead, slots - first));
    const uint16_t bytes = uint16_t(n * helpc::kIndexEntrySize);
    uint16_t got = 0;
    const uint32_t at = hw.Header.TopicIndexOffset() + first * uint32_t(helpc::kIndexEntrySize);
    if (const uint8_t e = io_.ReadAt(hw.HelpFile, at, bytes, hw.Scratch, got); e != 0) return e;
    if (got < bytes) return OpenShortFile;
    const std::span<uint8_t> entries = Bytes(mem, hw.Scratch, bytes);
    for (uint16_t i = 0; i < n; ++i) {
      const helpc::TopicEntry e = helpc::ParseEntry(
          entries.subspan(i * helpc::kIndexEntrySize).first<helpc::kIndexEntrySize>());
      // Subtracting instead of adding offset and length avoids overflow, and the first test keeps
      // the difference from going below zero. In a file of 1000 bytes, a text at 900 may be 100
      // bytes long but not 101.
      if (e.Used() && (e.TextOffset > hw.FileSize || e.TextLength > hw.FileSize - e.TextOffset))
        return OpenShortFile;
    }
  }
  return OpenOk;
}

// Works on a half-built record too, because Release skips null pointers. The sizes are worked out
// from Header again, so Header must not change once a buffer has been taken.
void HelpUnit::FreeRecord(HelpWindow& hw) {
  if (hw.Window) {
    lib_.FreeWindow(hw.Window);
    hw.Window = nullptr;
  }
  Release(hw.IndexMap, uint32_t(hw.Header.IndexedTopics) * 2);
  Release(hw.NameTable, uint32_t(hw.Header.TopicSlots) * hw.Header.NameSize);
  Release(hw.TopicText, std::max<uint16_t>(hw.Header.LargestTopic, 1));
  Release(hw.Scratch, kScratchBytes);
  Release(hw.Record, kHelpRecordBytes);
}

void HelpUnit::CloseHelp(HelpWindow*& hw) {
  if (!hw) return;
  // HideHelp acts only on the top window. If this one is still shown afterwards, the file, the
  // buffers and the caller's pointer are all kept.
  HideHelp(*hw);
  if (hw->Window && hw->Window->Shown) return;  // covered by another window: it cannot go yet
  io_.Close(hw->HelpFile);
  FreeRecord(*hw);
  // `hw` refers to the caller's pointer; the erase destroys the record it points to, so the
  // address is copied for the comparison and the pointer cleared last.
  const HelpWindow* gone = hw;
  std::erase_if(records_, [gone](const std::unique_ptr<HelpWindow>& r) { return r.get() == gone; });
  hw = nullptr;
}

bool HelpUnit::CreateWindow(HelpWindow& hw) {
  if (hw.Window) return true;
  // Five columns are the frame, a blank margin on either side and one column of text; three rows
  // are the frame and one line.
  if (hw.Width < 5 || hw.Height < 3) return false;
  // Worked out as int, so a window reaching past 255 fails the screen test instead of wrapping to
  // a small number.
  const int right = hw.Left + hw.Width - 1, bottom = hw.Top + hw.Height - 1;
  if (hw.Left < 1 || hw.Top < 1 || right > s_.state.Columns || bottom > s_.state.Rows) return false;
  return lib_.NewWindow(hw.Window, hw.Left, hw.Top, uint8_t(right), uint8_t(bottom), true, true, false,
                        hw.Colors[ColorText], hw.Colors[ColorFrame], hw.Colors[ColorTitle], "");
}

bool HelpUnit::LoadNames(HelpWindow& hw) {
  const helpc::HelpHeader& h = hw.Header;
  pc::Memory& mem = s_.machine().mem();
  const uint32_t names = uint32_t(h.TopicSlots) * h.NameSize;
  uint16_t got = 0;
  if (names > 0 && hw.NameTable.IsNull()) {
    if (!Allocate(hw.NameTable, names)) return false;
    if (io_.ReadAt(hw.HelpFile, h.NameTableOffset(), uint16_t(names), hw.NameTable, got) != 0 || got < names)
      mem.Fill(hw.NameTable, names, 0);  // checked at open; a read error leaves the names empty
  }
  // Only entries that IndexEntry will hand out are read, while the block is sized by
  // IndexedTopics, the size FreeRecord gives back. Whatever is not read stays 0, which TopicName
  // turns into an empty name.
  const uint32_t map = uint32_t(std::min(h.IndexedTopics, h.TopicSlots)) * 2;
  if (map > 0 && hw.IndexMap.IsNull()) {
    if (!Allocate(hw.IndexMap, uint32_t(h.IndexedTopics) * 2)) return false;
    mem.Fill(hw.IndexMap, uint32_t(h.IndexedTopics) * 2, 0);
    io_.ReadAt(hw.HelpFile, h.TopicMapOffset(), uint16_t(map), hw.IndexMap, got);
  }
  return true;
}

void HelpUnit::PlaceHelp(HelpWindow& hw, uint8_t left, uint8_t top, uint8_t bottom) {
  hw.Left = left;
  hw.Top = top;
  // Both rows count: 5 to 20 gives 16. Reversed rows give height 0, which CreateWindow refuses.
  hw.Height = bottom >= top ? uint8_t(bottom - top + 1) : 0;
}

void HelpUnit::HideHelp(HelpWindow& hw) {
  if (!hw.Window || !hw.Window->Shown || lib_.TopWindow != hw.Window) return;
  lib_.HideTop();
  hw.WindowShown = false;
}

bool HelpUnit::AddHelpKey(uint8_t command, pc::KeyCode key) {
  return AddKeyCommand(s_.machine().mem(), help_keys_, key, command);
}

// Topics count from 1, so topic 3 with NameSize 21 starts at byte 42 of the table. Without a
// loaded table the name is read through Scratch, which overwrites what was there.
std::string HelpUnit::TopicName(HelpWindow& hw, uint16_t topic) {
  const helpc::HelpHeader& h = hw.Header;
  if (topic == 0 || topic > h.TopicSlots || h.NameSize == 0) return {};
  pc::Memory& mem = s_.machine().mem();
  const uint32_t at = uint32_t(topic - 1) * h.NameSize;
  if (!hw.NameTable.IsNull())
    return helpc::ParseName(Bytes(mem, hw.NameTable.Plus(int32_t(at)), h.NameSize));
  uint16_t got = 0;
  const uint16_t n = std::min<uint16_t>(h.NameSize, kScratchBytes);
  if (io_.ReadAt(hw.HelpFile, h.NameTableOffset() + at, n, hw.Scratch, got) != 0) return {};
  return helpc::ParseName(Bytes(mem, hw.Scratch, got));
}

// The limits match those of LoadNames, so the loaded map and the file give entries for the same
// range of `i`.
uint16_t HelpUnit::IndexEntry(HelpWindow& hw, uint16_t i) {
  const helpc::HelpHeader& h = hw.Header;
  if (i >= h.IndexedTopics || i >= h.TopicSlots) return 0;
  pc::Memory& mem = s_.machine().mem();
  if (!hw.IndexMap.IsNull()) return mem.Read16(hw.IndexMap.Plus(int32_t(i) * 2));
  uint16_t got = 0;
  if (io_.ReadAt(hw.HelpFile, h.TopicMapOffset() + uint32_t(i) * 2, 2, hw.Scratch, got) != 0 || got < 2)
    return 0;
  return mem.Read16(hw.Scratch);
}

bool HelpUnit::LoadTopic(HelpWindow& hw, uint16_t topic) {
  const helpc::HelpHeader& h = hw.Header;
  if (topic == 0 || topic > h.TopicSlots) return false;
  pc::Memory& mem = s_.machine().mem();
  uint16_t got = 0;
  const uint32_t at = h.TopicIndexOffset() + uint32_t(topic - 1) * uint32_t(helpc::kIndexEntrySize);
  if (io_.ReadAt(hw.HelpFile, at, helpc::kIndexEntrySize, hw.Scratch, got) != 0 ||
      got < helpc::kIndexEntrySize)
    return false;
  const helpc::TopicEntry e = helpc::ParseEntry(
      std::span<const uint8_t, helpc::kIndexEntrySize>(Bytes(mem, hw.Scratch, helpc::kIndexEntrySize)));
  if (!e.Used() || e.TextOffset > hw.FileSize || e.TextLength > hw.FileSize - e.TextOffset) return false;

  // Failures from here on leave Topic at 0, so the overwritten text is not taken for the old
  // topic. Failures above leave the previous topic as it was.
  hw.Topic = 0;  // the buffer is about to change
  const uint16_t size = std::max<uint16_t>(h.LargestTopic, 1);
  bool decoded = false;
  size_t length = 0;
  if (e.TextLength <= size) {
    // The coded bytes go at the end of the buffer and are decoded towards its start: 600 bytes in
    // a buffer of 1000 are read in at 400.
    const pc::FarPtr end = hw.TopicText.Plus(size - e.TextLength);
    if (io_.ReadAt(hw.HelpFile, e.TextOffset, e.TextLength, end, got) != 0 || got < e.TextLength)
      return false;
    const helpc::DecodeResult r =
        helpc::DecodeTopicInPlace(Bytes(mem, hw.TopicText, size), e.TextLength, h.Table, length);
    // Text that ends too early is given up here; other failures go on to the second buffer, which
    // reads the coded bytes afresh because decoding may have overwritten them.
    if (r == helpc::DecodeResult::Truncated) return false;
    decoded = r == helpc::DecodeResult::Ok;
  }
  // Coded bytes that the in-place scheme cannot take (a file whose
  // LargestTopic leaves too little room) are decoded from a second buffer.
  if (!decoded) {
    if (!DecodeFromSecondBuffer(hw, e)) return false;
    length = hw.TextLength;
  }
  hw.TextLength = uint16_t(length);
  hw.Topic = topic;
  const LayoutColors lc{hw.Colors[ColorCrossRef],
                        {hw.Colors[ColorHigh1], hw.Colors[ColorHigh2], hw.Colors[ColorHigh3]}};
  // Pages depend on the window's width and height as they are now, and the new layout starts at
  // page 0 with no reference selected.
  hw.Layout = LayOutTopic(Bytes(mem, hw.TopicText, hw.TextLength), hw.Width, hw.Height, lc);
  return true;
}

// Holds the coded text in a heap block only while decoding and releases it on success and failure
// alike. The decoded length is passed back in hw.TextLength.
bool HelpUnit::DecodeFromSecondBuffer(HelpWindow& hw, const helpc::TopicEntry& e) {
  if (e.TextLength == 0) return false;
  pc::FarPtr coded{};
  if (!Allocate(coded, e.TextLength)) return false;
  pc::Memory& mem = s_.machine().mem();
  uint16_t got = 0;
  bool ok = io_.ReadAt(hw.HelpFile, e.TextOffset, e.TextLength, coded, got) == 0 && got == e.TextLength;
  size_t length = 0;
  if (ok) {
    const uint16_t size = std::max<uint16_t>(hw.Header.LargestTopic, 1);
    ok = helpc::DecodeTopic(Bytes(mem, coded, e.TextLength), hw.Header.Table, Bytes(mem, hw.TopicText, size),
                            length) == helpc::DecodeResult::Ok;
  }
  Release(coded, e.TextLength);
  hw.TextLength = uint16_t(length);
  return ok;
}

}  // namespace viewer
