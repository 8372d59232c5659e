#include "helpc/help_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

NibbleEncoder::NibbleEncoder(const CharTable& table, bool pairs) {
  for (unsigned c = 0; c < 256; ++c) code_[c] = (15 | (c << 4)) | (12u << 16);
  for (int i = 14; i >= 0; --i) code_[table[size_t(i)]] = uint32_t(i) | (4u << 16);  // the first matching entry wins
  if (!pairs) return;
  auto pair_codes = std::make_shared<std::vector<uint64_t>>(size_t(1) << 16);
  for (unsigned x = 0; x < pair_codes->size(); ++x) {
    const uint32_t a = code_[x & 0xFF], b = code_[x >> 8];
    const unsigned la = a >> 16, lb = b >> 16;
    const int da = la == 4 ? 1 : -1, db = lb == 4 ? 1 : -1;
    (*pair_codes)[x] = uint64_t((a & 0xFFF) | ((b & 0xFFF) << la)) | (uint64_t(la + lb) << kPairLength) |
                       (uint64_t(da + std::max(db, 0) + kPairBias) << kPairPeak) |
                       (uint64_t(da + db + kPairBias) << kPairMove);
  }
  pairs_ = std::move(pair_codes);
}

unsigned NibbleEncoder::Put(uint8_t c, std::vector<uint8_t>& out) {
  size_t size = out.size();
  out.resize(size + 2 + 8);
  const size_t before = size;
  PutRun(&c, 1, out.data(), size);
  out.resize(size);
  return unsigned(size - before);
}

namespace {
// The eight bytes of v at p, low byte first.
void Store8(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (unsigned k = 0; k < 8; ++k) p[k] = uint8_t(v >> (8 * k));
  }
}
}  // namespace

// The nibbles gather in a 64-bit word, low first; after every fourth
// character the word is stored whole and its complete bytes step out of it.
// The lead after a character is ceil(d / 2) with d = 2 * characters -
// nibbles, and d moves by +1 for a one-nibble character and by -1 for a
// three-nibble one.
uint32_t NibbleEncoder::PutRun(const uint8_t* text, size_t n, uint8_t* out, size_t& size) {
  uint8_t* p = out + size;
  uint64_t acc = 0;
  unsigned bits = 0;
  int32_t d = 0, most = 0;
  if (half_) {
    --p;
    acc = *p & 0x0F;
    bits = 4;
    d = -1;
  }
  auto add = [&](uint8_t c) {
    const uint32_t code = code_[c];
    const unsigned length = code >> 16;
    acc |= uint64_t(code & 0xFFF) << bits;
    bits += length;
    d += 1 - int32_t((length >> 2) & 2);  // +1 for 4 bits, -1 for 12
    most = std::max(most, d);
  };
  auto step_out = [&] {
    Store8(p, acc);
    const unsigned whole = bits >> 3;
    p += whole;
    acc >>= 8 * whole;
    bits &= 7;
  };
  // Four characters (at most 48 bits) join the at most 7 bits left before
  // the word is stored, two at a time where the pairs' table is made.
  size_t i = 0;
  if (pairs_) {
    const uint64_t* const pairs = pairs_->data();
    auto add_pair = [&](const uint8_t* two) {
      const uint64_t code = pairs[two[0] | (unsigned(two[1]) << 8)];
      acc |= (code & 0xFFFFFF) << bits;
      bits += unsigned(code >> kPairLength) & 0xFF;
      most = std::max(most, d + int32_t((code >> kPairPeak) & 0xFF) - kPairBias);
      d += int32_t((code >> kPairMove) & 0xFF) - kPairBias;
    };
    for (; i + 4 <= n; i += 4) {
      add_pair(text + i);
      add_pair(text + i + 2);
      step_out();
    }
    if (i + 2 <= n) {
      add_pair(text + i);
      i += 2;
      if (i < n) add(text[i++]);
      step_out();
    }
  }
  for (; i + 4 <= n; i += 4) {
    add(text[i]);
    add(text[i + 1]);
    add(text[i + 2]);
    add(text[i + 3]);
    step_out();
  }
  for (; i < n; ++i) {
    add(text[i]);
    step_out();
  }
  if (bits != 0) ++p;  // the half byte, stored with the last word
  half_ = bits != 0;
  size = size_t(p - out);
  return uint32_t((most + 1) / 2);
}

namespace {
// A step's entry: up to three characters (bits 0-23), how many (24-25),
// whether one of them means something to the decoder (bit 26), and the bits
// their nibbles take (28-31, so that the next step's shift waits on one
// operation only).
constexpr uint32_t kStepSpecial = 1u << 26;
}  // namespace

TopicDecoder::TopicDecoder(const CharTable& table) : table_(table) {
  for (unsigned x = 0; x < steps_.size(); ++x) {
    const unsigned n0 = x & 15, n1 = (x >> 4) & 15, n2 = x >> 8;
    uint8_t chars[3] = {};
    unsigned count, nibbles;
    if (n0 == 15) {
      chars[0] = uint8_t(n1 | (n2 << 4));
      count = 1;
      nibbles = 3;
    } else {
      chars[0] = table[n0];
      chars[1] = table[n1];
      chars[2] = table[n2];
      count = nibbles = n1 == 15 ? 1 : n2 == 15 ? 2 : 3;
    }
    uint32_t step = uint32_t(chars[0]) | (uint32_t(chars[1]) << 8) | (uint32_t(chars[2]) << 16) | (count << 24) |
                    ((4 * nibbles) << 28);
    for (unsigned k = 0; k < count; ++k)
      if (chars[k] == kEndOfTopic || chars[k] == kCrossRef) step |= kStepSpecial;
    steps_[x] = step;
  }
}

// The nibbles come from a 64-bit word, the next one lowest. Twelve bits at a
// time give the whole characters in them at once, unless one of those is a
// 00h or 04h or a topic number is being read: those go one by one.
DecodeResult TopicDecoder::Decode(std::span<const uint8_t> coded, std::span<uint8_t> out, size_t& length) const {
  const uint8_t* in = coded.data();
  const uint8_t* const in_end = in + coded.size();
  uint8_t* o = out.data();
  uint8_t* const o_end = o + out.size();
  uint64_t bits = 0;  // nibbles not yet taken
  unsigned have = 0;  // how many bits of `bits` hold them
  auto refill = [&] {
    if (in_end - in >= 8) {
      // Whole bytes fill the word up to 56 bits or more; the part of a byte
      // that does not fit stands where that byte lands the next time.
      uint64_t w;
      std::memcpy(&w, in, 8);
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      bits |= w << have;
      in += (63 - have) >> 3;
      have |= 56;
      return;
    }
    while (have <= 56 && in < in_end) {
      bits |= uint64_t(*in++) << have;
      have += 8;
    }
  };
  auto done = [&](DecodeResult r) {
    length = size_t(o - out.data());
    return r;
  };
  int number_chars = 0;  // topic-number characters still to come after a 04h
  for (;;) {
    // Four steps of at most twelve bits after each refill, while eight
    // input bytes and thirteen output bytes are there: four steps give at
    // most twelve characters, but each step stores four bytes.
    while (number_chars == 0 && in_end - in >= 8 && o_end - o >= 13) {
      refill();
      int k = 0;
      for (; k < 4; ++k) {
        const uint32_t step = steps_[bits & 0xFFF];
        if (step & kStepSpecial) break;
        const uint32_t chars = step & 0xFFFFFF;
        if constexpr (std::endian::native == std::endian::little) {
          std::memcpy(o, &chars, 4);
        } else {
          o[0] = uint8_t(chars);
          o[1] = uint8_t(chars >> 8);
          o[2] = uint8_t(chars >> 16);
        }
        o += (step >> 24) & 3;
        const unsigned used = step >> 28;
        bits >>= used;
        have -= used;
      }
      if (k < 4) break;
    }
    // One character at a time.
    if (have < 12) refill();
    if (have < 4) return done(DecodeResult::Truncated);
    uint8_t c;
    const unsigned n = bits & 15;
    if (n < 15) {
      c = table_[n];
      bits >>= 4;
      have -= 4;
    } else {
      if (have < 12) return done(DecodeResult::Truncated);
      c = uint8_t((bits >> 4) & 0xFF);
      bits >>= 12;
      have -= 12;
    }
    if (o == o_end) return done(DecodeResult::TooLong);
    *o++ = c;
    if (number_chars > 0) {
      --number_chars;
    } else if (c == kCrossRef) {
      number_chars = 2;
    } else if (c == kEndOfTopic) {
      return done(DecodeResult::Ok);
    }
  }
}

DecodeResult DecodeTopic(std::span<const uint8_t> coded, const CharTable& table, std::span<uint8_t> out,
                         size_t& length) {
  return TopicDecoder(table).Decode(coded, out, length);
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
