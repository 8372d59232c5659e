// The tables at the start of the help file: allocation, writing, the sort
// of the topic map, and the finish of a run.
#include <algorithm>
#include <cstring>

#include "helpc/compiler.h"
#include "screen/strings.h"

namespace helpc {

bool Compiler::AllocateTables() {
  const size_t slots = Header.TopicSlots;
  const size_t name_bytes = size_t(Header.NameSize) * slots;
  if (name_bytes > kMaxTableBytes) return Fatal("Topic name array exceeds 64K");
  if (!io_.ClaimMemory(uint32_t(name_bytes == 0 ? 4 : name_bytes))) return Fatal("Insufficient memory for name array");
  if (kIndexEntrySize * slots > kMaxTableBytes) return Fatal("File index array exceeds 64K");
  if (!io_.ClaimMemory(uint32_t(kIndexEntrySize * slots))) return Fatal("Insufficient memory for index array");
  if (!io_.ClaimMemory(uint32_t(2 * slots))) return Fatal("Insufficient memory for topic map");
  if (!io_.ClaimMemory(uint32_t(2 * slots))) return Fatal("Insufficient memory for index key");
  ClearTables();
  return true;
}

void Compiler::ClearTables() {
  const size_t slots = Header.TopicSlots;
  Names.assign(size_t(Header.NameSize) * slots, 0);
  Index.assign(slots, TopicEntry{});
  TopicMap.assign(slots, 0);
  IndexKeys.assign(slots, kDefaultIndexKey);
}

bool Compiler::WriteBytes(pc::dosapi::Handle h, const std::vector<uint8_t>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min<size_t>(kOutBufferSize, bytes.size() - done);
    uint16_t put = 0;
    const auto e = io_.Write(h, std::span<const uint8_t>(bytes.data() + done, n), put);
    if (e != pc::dosapi::DosError::None || put != n) return Fatal("Error writing to " + OutName);
    done += n;
  }
  return true;
}

// Header, name table, topic index and topic map as they stand.
bool Compiler::WriteTables() {
  std::vector<uint8_t> bytes;
  bytes.reserve(Header.TextsOffset());
  const auto head = SerializeHeader(Header);
  bytes.insert(bytes.end(), head.begin(), head.end());
  bytes.insert(bytes.end(), Names.begin(), Names.end());
  for (const TopicEntry& e : Index) {
    const auto b = SerializeEntry(e);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  for (uint16_t t : TopicMap) {
    bytes.push_back(uint8_t(t));
    bytes.push_back(uint8_t(t >> 8));
  }
  return WriteBytes(out_, bytes);
}

// Compares names as the index shows them: through UpperChar, a prefix
// counting as lower. `upper` is the name table with every name character
// through UpperChar.
bool Compiler::NameBelow(const std::vector<uint8_t>& upper, uint16_t a, uint16_t b) const {
  const uint8_t* na = &upper[size_t(a - 1) * Header.NameSize];
  const uint8_t* nb = &upper[size_t(b - 1) * Header.NameSize];
  const size_t la = na[0], lb = nb[0];
  const int order = std::memcmp(na + 1, nb + 1, std::min(la, lb));
  return order != 0 ? order < 0 : la < lb;
}

// Shell sort over map[1..S]: indexed topics by index number, then by name;
// NOINDEX topics (index number FFFFh) by name after them; unnamed slots last.
void Compiler::SortTopicMap() {
  const size_t slots = Header.TopicSlots;
  auto named = [this](uint16_t t) { return Header.NameSize != 0 && Names[size_t(t - 1) * Header.NameSize] != 0; };
  std::vector<uint8_t> upper = Names;
  for (size_t at = 0; Header.NameSize != 0 && at < upper.size(); at += Header.NameSize)
    for (size_t i = 1; i <= upper[at] && i < Header.NameSize; ++i) upper[at + i] = screen::UpperChar(upper[at + i]);
  for (size_t i = 0; i < slots; ++i) TopicMap[i] = uint16_t(i + 1);
  size_t gap = slots;
  while (gap > 1) {
    gap /= 2;
    bool exchanged;
    do {
      exchanged = false;
      for (size_t i = 0; i + gap < slots; ++i) {
        const uint16_t a = TopicMap[i + gap], b = TopicMap[i];
        bool swap;
        if (!named(a)) swap = false;
        else if (!named(b)) swap = true;
        else if (IndexKeys[a - 1] != IndexKeys[b - 1]) swap = IndexKeys[a - 1] < IndexKeys[b - 1];
        else swap = NameBelow(upper, a, b);
        if (swap) {
          std::swap(TopicMap[i], TopicMap[i + gap]);
          exchanged = true;
        }
      }
    } while (exchanged);
  }
  Header.IndexedTopics = uint16_t(slots);
  for (size_t i = 0; i < slots; ++i) {
    if (!named(TopicMap[i]) || IndexKeys[TopicMap[i] - 1] == kNoIndexKey) {
      Header.IndexedTopics = uint16_t(i);
      break;
    }
  }
}

bool Compiler::Finish() {
  if (warnings_ > 0) InPlace("\r" + std::string(64, ' ') + "\r\r\n");
  char total[16];
  std::snprintf(total, sizeof total, "%6u", unsigned(lines_read_));
  Out("Summary ..........\r\n" + std::string(total) + " total lines in help file\r\n");
  if (open_topic_ != 0 && !EndTopic()) return false;
  if (!FlushOut(true)) return false;
  InPlace("Sorting...");
  SortTopicMap();
  InPlace("\r");
  // Big enough for the longest decoded text, and for decoding any topic in
  // place (a topic rich in characters outside the table codes longer than
  // it decodes).
  Header.LargestTopic = uint16_t(std::max(largest_chars_ + kTopicSpare, largest_in_place_));
  // A close can fail too (what the file system held back did not fit). On
  // the host the file takes its name only when closed, so it is closed once,
  // whole, and a failure on the way leaves the earlier file as it was.
  uint32_t pos = 0;
  if (Host()) {
    if (io_.Seek(out_, 0, pc::dosapi::SeekFrom::Start, pos) != pc::dosapi::DosError::None)
      return Fatal("Error writing to " + OutName);
  } else {
    out_open_ = false;
    if (io_.Close(out_) != pc::dosapi::DosError::None ||
        io_.Open(OutName, pc::dosapi::OpenMode::Write, out_) != pc::dosapi::DosError::None)
      return Fatal("Error writing to " + OutName);
    out_open_ = true;
  }
  if (!WriteTables()) return false;
  out_open_ = false;
  if (io_.Close(out_) != pc::dosapi::DosError::None) return Fatal("Error writing to " + OutName);
  return true;
}

}  // namespace helpc
