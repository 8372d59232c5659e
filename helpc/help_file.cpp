#include "helpc/help_file.h"

#include <algorithm>

#include "pc/abi/little_endian.h"

namespace helpc {

namespace {

using pc::abi::Get16;
using pc::abi::Get32;
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Decodes nibbles from `coded` and hands each character to `emit` together
// with the number of coded bytes read completely so far; `emit` returns false
// to stop with TooLong.
template <typename Emit>
DecodeResult Decode(std::span<const uint8_t> coded, const CharTable& table, Emit emit) {
  size_t nibble = 0;
  const size_t total = coded.size() * 2;
  auto next = [&](uint8_t& n) {
    if (nibble >= total) return false;
    const uint8_t byte = coded[nibble / 2];
    n = (nibble & 1) ? uint8_t(byte >> 4) : uint8_t(byte & 0x0F);
    ++nibble;
    return true;
  };
  int number_chars = 0;  // topic-number characters still to come after a 04h
  for (;;) {
    uint8_t n;
    if (!next(n)) return DecodeResult::Truncated;
    uint8_t c;
    if (n < 15) {
      c = table[n];
    } else {
      uint8_t lo, hi;
      if (!next(lo) || !next(hi)) return DecodeResult::Truncated;
      c = uint8_t(lo | (hi << 4));
    }
    if (!emit(c, nibble / 2)) return DecodeResult::TooLong;
    if (number_chars > 0) {
      --number_chars;
    } else if (c == kCrossRef) {
      number_chars = 2;
    } else if (c == kEndOfTopic) {
      return DecodeResult::Ok;
    }
  }
}

}  // namespace

std::array<uint8_t, kHeaderSize> SerializeHeader(const HelpHeader& h) {
  std::array<uint8_t, kHeaderSize> b{};
  std::copy(h.Id.begin(), h.Id.end(), b.begin());
  Put16(&b[4], h.TopicSlots);
  Put16(&b[6], h.LargestTopic);
  Put16(&b[8], h.IndexedTopics);
  b[10] = h.NameSize;
  b[11] = h.Width;
  std::copy(h.Table.begin(), h.Table.end(), b.begin() + 12);
  return b;
}

bool ParseHeader(std::span<const uint8_t> b, HelpHeader& h) {
  if (b.size() < kHeaderSize) return false;
  std::copy(b.begin(), b.begin() + 4, h.Id.begin());
  h.TopicSlots = Get16(b, 4);
  h.LargestTopic = Get16(b, 6);
  h.IndexedTopics = Get16(b, 8);
  h.NameSize = b[10];
  h.Width = b[11];
  std::copy(b.begin() + 12, b.begin() + 28, h.Table.begin());
  return true;
}

std::array<uint8_t, kIndexEntrySize> SerializeEntry(const TopicEntry& e) {
  std::array<uint8_t, kIndexEntrySize> b{};
  Put16(&b[0], uint16_t(e.TextOffset));
  Put16(&b[2], uint16_t(e.TextOffset >> 16));
  Put16(&b[4], e.TextLength);
  return b;
}

TopicEntry ParseEntry(std::span<const uint8_t, kIndexEntrySize> b) {
  return TopicEntry{Get32(b, 0), Get16(b, 4)};
}

std::string ParseName(std::span<const uint8_t> entry) {
  if (entry.empty()) return {};
  const size_t len = std::min<size_t>(entry[0], entry.size() - 1);
  return std::string(reinterpret_cast<const char*>(entry.data() + 1), len);
}

NibbleEncoder::NibbleEncoder(const CharTable& table) {
  code_.fill(-1);
  for (int i = 14; i >= 0; --i) code_[table[size_t(i)]] = int8_t(i);  // first matching entry wins
}

unsigned NibbleEncoder::PutNibble(uint8_t n, std::vector<uint8_t>& out) {
  if (!half_) {
    out.push_back(n);
    half_ = true;
    return 1;
  }
  out.back() = uint8_t(out.back() | (n << 4));
  half_ = false;
  return 0;
}

unsigned NibbleEncoder::Put(uint8_t c, std::vector<uint8_t>& out) {
  const int8_t code = code_[c];
  if (code >= 0) return PutNibble(uint8_t(code), out);
  unsigned begun = PutNibble(15, out);
  begun += PutNibble(uint8_t(c & 0x0F), out);
  begun += PutNibble(uint8_t(c >> 4), out);
  return begun;
}

DecodeResult DecodeTopic(std::span<const uint8_t> coded, const CharTable& table, std::span<uint8_t> out,
                         size_t& length) {
  length = 0;
  return Decode(coded, table, [&](uint8_t c, size_t) {
    if (length >= out.size()) return false;
    out[length++] = c;
    return true;
  });
}

DecodeResult DecodeTopicInPlace(std::span<uint8_t> buffer, size_t coded_length, const CharTable& table,
                                size_t& length) {
  length = 0;
  if (coded_length > buffer.size()) return DecodeResult::TooLong;
  const size_t start = buffer.size() - coded_length;
  // Reading and writing share the buffer, so a character may only land on a
  // byte whose nibbles have both been read.
  return Decode(std::span<const uint8_t>(buffer.data() + start, coded_length), table,
                [&](uint8_t c, size_t read_bytes) {
                  if (length >= start + read_bytes) return false;
                  buffer[length++] = c;
                  return true;
                });
}

CharTable BuildCharTable(const std::array<uint16_t, 256>& counts) {
  std::array<uint16_t, 256> left = counts;
  CharTable table{};
  for (size_t k = 0; k < table.size(); ++k) {
    size_t best = 0;
    for (size_t c = 1; c < 256; ++c)
      if (left[c] > left[best]) best = c;
    if (left[best] == 0) break;  // the rest stays 00h
    table[k] = uint8_t(best);
    left[best] = 0;
  }
  return table;
}

LoadResult HelpFile::Load(std::vector<uint8_t> bytes) {
  bytes_ = std::move(bytes);
  header_ = HelpHeader{};
  if (!ParseHeader(bytes_, header_)) return LoadResult::TooShort;
  if (!header_.IdValid()) return LoadResult::BadId;
  if (header_.TextsOffset() > bytes_.size()) return LoadResult::BadTables;
  return LoadResult::Ok;
}

std::string HelpFile::Name(uint16_t topic) const {
  if (topic == 0 || topic > header_.TopicSlots || header_.NameSize == 0) return {};
  const size_t at = header_.NameTableOffset() + size_t(topic - 1) * header_.NameSize;
  return ParseName(std::span<const uint8_t>(bytes_).subspan(at, header_.NameSize));
}

TopicEntry HelpFile::Entry(uint16_t topic) const {
  if (topic == 0 || topic > header_.TopicSlots) return {};
  const size_t at = header_.TopicIndexOffset() + size_t(topic - 1) * kIndexEntrySize;
  return ParseEntry(std::span<const uint8_t, kIndexEntrySize>(bytes_.data() + at, kIndexEntrySize));
}

std::vector<uint16_t> HelpFile::TopicMap() const {
  std::vector<uint16_t> map(header_.TopicSlots);
  for (size_t i = 0; i < map.size(); ++i) map[i] = Get16(bytes_, header_.TopicMapOffset() + i * 2);
  return map;
}

bool HelpFile::ReadTopic(uint16_t topic, std::string& text, DecodeResult* why) const {
  text.clear();
  DecodeResult r = DecodeResult::Truncated;
  const TopicEntry e = Entry(topic);
  if (e.Used() && e.TextOffset <= bytes_.size() && e.TextLength <= bytes_.size() - e.TextOffset) {
    std::vector<uint8_t> out(header_.LargestTopic);
    size_t n = 0;
    r = DecodeTopic(std::span<const uint8_t>(bytes_).subspan(e.TextOffset, e.TextLength), header_.Table,
                    out, n);
    if (r == DecodeResult::Ok) text.assign(reinterpret_cast<const char*>(out.data()), n - 1);
  }
  if (why) *why = r;
  return r == DecodeResult::Ok;
}

}  // namespace helpc
