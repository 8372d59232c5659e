#include "helpkit/lh1_codec.h"

#include <array>
#include <algorithm>
#include <cstring>

#include "helpkit/adaptive_huffman.h"

namespace helpkit {
namespace {

constexpr int kDictionary = 4096;
constexpr int kMaxMatch = 60;
constexpr int kMinMatch = 3;
// A match at distance d is sent as d - 1; the farthest reaches 4095 back.
constexpr int kMaxDistance = kDictionary - 1;

// Code lengths of the upper six distance bits; the codes are canonical
// (assigned in index order), which is how both ends derive them.
constexpr std::array<uint8_t, 64> kDistanceLengths = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

struct DistanceTables {
  std::array<uint8_t, 64> code{};         // left-aligned in a byte
  std::array<uint8_t, 256> upper_of{};    // a byte of the stream -> upper six bits
  std::array<uint8_t, 256> length_of{};   // ... and that code's length
};

constexpr DistanceTables MakeDistanceTables() {
  DistanceTables t{};
  unsigned next = 0;  // next code, as an 8-bit left-aligned value
  for (unsigned i = 0; i < 64; ++i) {
    const int len = kDistanceLengths[i];
    t.code[i] = uint8_t(next);
    const unsigned span = 1u << (8 - len);
    for (unsigned b = 0; b < span; ++b) {
      t.upper_of[next + b] = uint8_t(i);
      t.length_of[next + b] = uint8_t(len);
    }
    next += span;
  }
  return t;
}

constexpr DistanceTables kDistance = MakeDistanceTables();

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // The top `n` bits of `bits` (left-aligned in 32).
  void Put(uint32_t bits, int n) {
    while (n > 0) {
      const int take = n < 8 ? n : 8;
      acc_ = (acc_ << take) | (bits >> (32 - take));
      bits <<= take;
      n -= take;
      filled_ += take;
      if (filled_ >= 8) {
        filled_ -= 8;
        out_.push_back(uint8_t(acc_ >> filled_));
      }
    }
  }
  void Flush() {
    if (filled_ > 0) out_.push_back(uint8_t(acc_ << (8 - filled_)));
    filled_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t acc_ = 0;
  int filled_ = 0;
};

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> in) : in_(in) {}
  unsigned Bit() {
    if (left_ == 0) {
      if (pos_ >= in_.size()) {
        overrun_ = true;
        return 0;
      }
      cur_ = in_[pos_++];
      left_ = 8;
    }
    --left_;
    return (cur_ >> left_) & 1;
  }
  unsigned Bits(int n) {
    unsigned v = 0;
    while (n-- > 0) v = (v << 1) | Bit();
    return v;
  }
  bool overrun() const { return overrun_; }

 private:
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  unsigned cur_ = 0;
  int left_ = 0;
  bool overrun_ = false;
};

void PutDistance(BitWriter& w, unsigned coded) {
  const unsigned upper = coded >> 6;
  w.Put(uint32_t(kDistance.code[upper]) << 24, kDistanceLengths[upper]);
  w.Put(uint32_t(coded & 0x3F) << 26, 6);
}

unsigned GetDistance(BitReader& r) {
  unsigned byte = r.Bits(8);
  const unsigned upper = kDistance.upper_of[byte];
  // Eight bits were read: the code and the first low bits; read the rest.
  const int more = kDistance.length_of[byte] - 2;
  byte = (byte << more) | r.Bits(more);
  return (upper << 6) | (byte & 0x3F);
}

// Hash chains over three-byte prefixes, with one step of lazy matching: a
// match is taken only if the next position does not start a longer one.
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const uint8_t> data) : data_(data), prev_(data.size(), -1) { head_.fill(-1); }

  struct Match {
    int length = 0;
    int distance = 0;
  };

  void Insert(size_t pos) {
    if (pos + kMinMatch > data_.size()) return;
    const unsigned h = Hash(pos);
    prev_[pos] = head_[h];
    head_[h] = int(pos);
  }

  Match Find(size_t pos) const {
    Match best;
    if (pos + kMinMatch > data_.size()) return best;
    const int limit = int(std::min<size_t>(kMaxMatch, data_.size() - pos));
    int chain = kChainLimit;
    for (int cand = head_[Hash(pos)]; cand >= 0 && chain-- > 0; cand = prev_[size_t(cand)]) {
      const int distance = int(pos) - cand;
      if (distance > kMaxDistance) break;
      if (data_[size_t(cand) + size_t(best.length)] != data_[pos + size_t(best.length)] && best.length > 0) continue;
      int len = 0;
      while (len < limit && data_[size_t(cand) + size_t(len)] == data_[pos + size_t(len)]) ++len;
      // Nearer candidates come first, so a longer match only replaces one.
      if (len > best.length) {
        best = {len, distance};
        if (len == limit) break;
      }
    }
    if (best.length < kMinMatch) best = {};
    return best;
  }

 private:
  static constexpr int kHashBits = 15;
  static constexpr int kChainLimit = 512;
  unsigned Hash(size_t pos) const {
    return ((unsigned(data_[pos]) << 10) ^ (unsigned(data_[pos + 1]) << 5) ^ data_[pos + 2]) & ((1u << kHashBits) - 1);
  }

  std::span<const uint8_t> data_;
  std::vector<int> prev_;
  std::array<int, 1 << kHashBits> head_{};
};

}  // namespace

std::vector<uint8_t> CompressLh1(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  BitWriter w(out);
  AdaptiveHuffman tree;
  MatchFinder finder(data);

  auto literal = [&](size_t pos) {
    const auto code = tree.Encode(data[pos]);
    w.Put(code.bits, code.length);
  };

  size_t pos = 0;
  MatchFinder::Match pending = finder.Find(pos);
  while (pos < data.size()) {
    MatchFinder::Match m = pending;
    finder.Insert(pos);
    if (m.length >= kMinMatch && m.length < kMaxMatch && pos + 1 < data.size()) {
      const MatchFinder::Match next = finder.Find(pos + 1);
      if (next.length > m.length) {
        literal(pos);
        ++pos;
        pending = next;
        continue;
      }
    }
    if (m.length < kMinMatch) {
      literal(pos);
      ++pos;
    } else {
      const auto code = tree.Encode(256 + unsigned(m.length - kMinMatch));  // length >= kMinMatch here
      w.Put(code.bits, code.length);
      PutDistance(w, unsigned(m.distance - 1));
      for (size_t i = 1; i < size_t(m.length); ++i) finder.Insert(pos + i);
      pos += size_t(m.length);
    }
    pending = finder.Find(pos);
  }
  w.Flush();
  return out;
}

bool DecompressLh1(std::span<const uint8_t> packed, uint32_t original_size, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(std::min<uint32_t>(original_size, 1u << 24));  // a header may claim any size
  BitReader r(packed);
  AdaptiveHuffman tree;
  // The dictionary starts full of spaces: a stream may copy from before its
  // first byte.
  std::array<uint8_t, kDictionary> window;
  window.fill(' ');
  unsigned at = kDictionary - kMaxMatch;
  auto next_bit = [&r] { return r.Bit(); };
  while (out.size() < original_size) {
    const unsigned c = tree.Decode(next_bit);
    if (c < 256) {
      out.push_back(uint8_t(c));
      window[at] = uint8_t(c);
      at = (at + 1) & (kDictionary - 1);
    } else {
      unsigned from = (at - GetDistance(r) - 1) & (kDictionary - 1);
      for (unsigned k = c - 256 + kMinMatch; k > 0 && out.size() < original_size; --k) {
        const uint8_t b = window[from];
        from = (from + 1) & (kDictionary - 1);
        out.push_back(b);
        window[at] = b;
        at = (at + 1) & (kDictionary - 1);
      }
    }
    if (r.overrun()) return false;
  }
  return true;
}

}  // namespace helpkit
