// The adaptive Huffman tree of the -lh1- method: 314 symbols (256 bytes and
// the match lengths 3..60), every count starting at 1, the tree kept ordered
// by count after each symbol and halved when the root's count reaches 8000h.
// Encoder and decoder update it the same way, so no table is ever stored.
#pragma once

#include <array>
#include <cstdint>

namespace helpkit {

class AdaptiveHuffman {
 public:
  // Symbols and nodes are indices into the tables: unsigned throughout.
  static constexpr unsigned kSymbols = 314;
  static constexpr unsigned kNodes = 2 * kSymbols - 1;
  static constexpr unsigned kRoot = kNodes - 1;

  AdaptiveHuffman();

  // The code of `symbol` as bits taken from the most significant end of the
  // returned word, `length` of them (codes never exceed 32 bits here, as the
  // counts are bounded). Updates the tree.
  struct Code {
    uint32_t bits;  // left-aligned
    int length;
  };
  Code Encode(unsigned symbol);

  // Walks the tree with bits (0 or 1) from `next_bit()` and updates it.
  template <typename NextBit>
  unsigned Decode(NextBit&& next_bit) {
    unsigned c = son_[kRoot];
    while (c < kNodes) c = son_[c + next_bit()];
    c -= kNodes;
    Update(c);
    return c;
  }

 private:
  void Update(unsigned symbol);
  void Rebuild();

  std::array<uint32_t, kNodes + 1> freq_{};
  std::array<unsigned, kNodes + kSymbols> parent_{};
  std::array<unsigned, kNodes> son_{};
};

}  // namespace helpkit
