// The compressed help file: header, name table, topic index, sorted topic
// map and the nibble-coded topic texts. This is the one reader and writer of
// the format; the help compiler writes through it and the help window reads
// through it. All numbers are little-endian and unsigned.
//
//   offset                      size        section
//   0                           28          header
//   28                          S * N       name table (length-prefixed names)
//   28 + S*N                    S * 6       topic index (offset 32, length 16)
//   28 + S*N + S*6              S * 2       sorted topic map
//   28 + S*(N+8)                rest        compressed topic texts
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace helpc {

using CharTable = std::array<uint8_t, 16>;

inline constexpr size_t kHeaderSize = 28;
inline constexpr size_t kIndexEntrySize = 6;
inline constexpr uint32_t kNoTextOffset = 0xFFFFFFFF;
inline constexpr uint16_t kNoTextLength = 0xFFFF;
inline constexpr uint16_t kDefaultIndexKey = 0x7777;  // topics without INDEX
inline constexpr uint16_t kNoIndexKey = 0xFFFF;       // topics marked NOINDEX
inline constexpr uint16_t kTopicSpare = 64;           // added to LargestTopic
inline constexpr uint8_t kDefaultWidth = 40;

// Characters with a meaning in a decoded topic text.
inline constexpr uint8_t kEndOfTopic = 0x00;
inline constexpr uint8_t kHighlight1 = 0x01, kHighlight2 = 0x02, kHighlight3 = 0x03;
inline constexpr uint8_t kCrossRef = 0x04;     // then topic number low, high, then 05h
inline constexpr uint8_t kCrossRefText = 0x05;  // delimits a cross-reference's visible text
inline constexpr uint8_t kPageBreak = 0x0C;
inline constexpr uint8_t kLineEnd = 0x0D;

struct HelpHeader {
  std::array<char, 4> Id{'B', 'W', 'H', '2'};
  uint16_t TopicSlots = 0;
  uint16_t LargestTopic = 0;
  uint16_t IndexedTopics = 0;
  uint8_t NameSize = 0;
  uint8_t Width = kDefaultWidth;
  CharTable Table{};

  bool IdValid() const { return Id == std::array<char, 4>{'B', 'W', 'H', '2'}; }
  uint32_t NameTableOffset() const { return kHeaderSize; }
  uint32_t TopicIndexOffset() const { return uint32_t(kHeaderSize + size_t(TopicSlots) * NameSize); }
  uint32_t TopicMapOffset() const { return TopicIndexOffset() + uint32_t(size_t(TopicSlots) * kIndexEntrySize); }
  uint32_t TextsOffset() const { return TopicMapOffset() + uint32_t(TopicSlots) * 2; }
};

struct TopicEntry {
  uint32_t TextOffset = kNoTextOffset;
  uint16_t TextLength = kNoTextLength;
  bool Used() const { return TextOffset != kNoTextOffset; }
};

// Header bytes <-> record. ParseHeader returns false for fewer than 28 bytes.
std::array<uint8_t, kHeaderSize> SerializeHeader(const HelpHeader& h);
bool ParseHeader(std::span<const uint8_t> bytes, HelpHeader& h);
std::array<uint8_t, kIndexEntrySize> SerializeEntry(const TopicEntry& e);
TopicEntry ParseEntry(std::span<const uint8_t, kIndexEntrySize> bytes);
// A name-table entry: length byte, characters, zeros up to `name_size`.
std::string ParseName(std::span<const uint8_t> entry);

// The nibble code. Characters equal to one of the first fifteen table
// entries take one nibble; every other character takes 15, its low four bits,
// its high four bits. Nibbles fill a byte low half first.
class NibbleEncoder {
 public:
  // `pairs`: also make the table of two characters at once (512 KB, shared
  // by the copies), which codes long runs faster.
  explicit NibbleEncoder(const CharTable& table, bool pairs = true);
  // Appends the code of `c` to `out`; returns the number of bytes begun.
  unsigned Put(uint8_t c, std::vector<uint8_t>& out);
  // Codes text[0, n) into `out`, whose first `size` bytes are begun (the
  // last one half filled when HalfPending), and moves `size` on. `out` must
  // have room for 2 * n + 8 bytes past `size`. Returns the most characters
  // the text runs ahead of the whole bytes written by it: after its i-th
  // character, i minus the whole bytes then written since the start of
  // `out[size]` (0 when it never runs ahead).
  uint32_t PutRun(const uint8_t* text, size_t n, uint8_t* out, size_t& size);
  // The next character starts on a fresh byte.
  void Align() { half_ = false; }
  bool HalfPending() const { return half_; }

 private:
  // Per character: its code as nibbles, low first (bits 0-11), and its
  // length in bits (bits 16-23).
  std::array<uint32_t, 256> code_{};
  // Per two characters (the first in the low byte of the index): their
  // code (bits 0-23), its length in bits, and d's highest and last moves
  // over them (see PutRun), each biased by kPairBias.
  static constexpr unsigned kPairLength = 32, kPairPeak = 40, kPairMove = 48;
  static constexpr int32_t kPairBias = 8;
  std::shared_ptr<const std::vector<uint64_t>> pairs_;
  bool half_ = false;
};

enum class DecodeResult : uint8_t {
  Ok = 0,
  Truncated = 1,  // the coded bytes end before the terminating 00h
  TooLong = 2,    // the decoded text does not fit the output
};

// Decodes one topic's coded bytes into `out` up to and including its 00h
// terminator; `length` gets the number of characters written (terminator
// included). The two topic-number characters after each 04h are data, not a
// terminator, even when they are 00h.
DecodeResult DecodeTopic(std::span<const uint8_t> coded, const CharTable& table,
                         std::span<uint8_t> out, size_t& length);
// DecodeTopic for many topics of one file: the decoder's tables are made
// once, for the file's CharTable.
class TopicDecoder {
 public:
  explicit TopicDecoder(const CharTable& table);
  DecodeResult Decode(std::span<const uint8_t> coded, std::span<uint8_t> out, size_t& length) const;

 private:
  CharTable table_;
  std::array<uint32_t, 4096> steps_{};  // what twelve bits of nibbles give
};
// Decodes in one buffer whose last `coded_length` bytes hold the coded text
// into its start, as a reader with one buffer of LargestTopic bytes does.
// Fails with TooLong rather than overwrite coded bytes not yet read.
DecodeResult DecodeTopicInPlace(std::span<uint8_t> buffer, size_t coded_length,
                                const CharTable& table, size_t& length);

// Counts for building CharTable: the 256 character counts, each saturating
// at 65535. The table is the sixteen highest counts, most frequent first and
// the lowest character among equal counts; 00h fills it when fewer occur.
CharTable BuildCharTable(const std::array<uint16_t, 256>& counts);

// A whole help file held in memory, checked section by section.
enum class LoadResult : uint8_t {
  Ok = 0,
  TooShort = 100,   // shorter than a header
  BadId = 106,      // Id is not "BWH2"
  BadTables = 107,  // the tables do not fit in the file
};

class HelpFile {
 public:
  LoadResult Load(std::vector<uint8_t> bytes);

  const HelpHeader& Header() const { return header_; }
  std::string Name(uint16_t topic) const;              // "" for an unnamed or unknown topic
  TopicEntry Entry(uint16_t topic) const;              // an unused entry for an unknown topic
  std::vector<uint16_t> TopicMap() const;              // S topic numbers in index order
  // Decodes topic t (1..S) into `text`, terminator left out.
  bool ReadTopic(uint16_t topic, std::string& text, DecodeResult* why = nullptr) const;

 private:
  std::vector<uint8_t> bytes_;
  HelpHeader header_;
};

}  // namespace helpc
