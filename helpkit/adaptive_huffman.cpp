#include "helpkit/adaptive_huffman.h"

#include <algorithm>

namespace helpkit {
namespace {
constexpr uint32_t kMaxFreq = 0x8000;
}

AdaptiveHuffman::AdaptiveHuffman() {
  for (unsigned i = 0; i < kSymbols; ++i) {
    freq_[i] = 1;
    son_[i] = i + kNodes;
    parent_[i + kNodes] = i;
  }
  for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = freq_[i] + freq_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  freq_[kNodes] = 0xFFFF;  // sentinel above every real count
  parent_[kRoot] = 0;
}

AdaptiveHuffman::Code AdaptiveHuffman::Encode(unsigned symbol) {
  uint32_t bits = 0;
  int length = 0;
  unsigned k = parent_[symbol + kNodes];
  // Leaf to root; an odd node is the second son, a 1 bit.
  do {
    bits >>= 1;
    if (k & 1) bits |= 0x80000000u;
    ++length;
  } while ((k = parent_[k]) != kRoot);
  Update(symbol);
  return {bits, length};
}

// Halves every leaf count and builds the tree again from the leaves, in
// count order (stable, so equal counts keep their order).
void AdaptiveHuffman::Rebuild() {
  unsigned j = 0;
  for (unsigned i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[j] = (freq_[i] + 1) / 2;
      son_[j] = son_[i];
      ++j;
    }
  }
  for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
    const uint32_t f = freq_[i] + freq_[i + 1];
    unsigned k = n - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::copy_backward(freq_.begin() + k, freq_.begin() + n, freq_.begin() + n + 1);
    std::copy_backward(son_.begin() + k, son_.begin() + n, son_.begin() + n + 1);
    freq_[k] = f;
    son_[k] = i;
  }
  for (unsigned i = 0; i < kNodes; ++i) {
    const unsigned k = son_[i];
    if (k >= kNodes) {
      parent_[k] = i;
    } else {
      parent_[k] = parent_[k + 1] = i;
    }
  }
}

void AdaptiveHuffman::Update(unsigned symbol) {
  if (freq_[kRoot] == kMaxFreq) Rebuild();
  unsigned c = parent_[symbol + kNodes];
  do {
    const uint32_t k = ++freq_[c];
    // Keep counts ordered: swap with the last node of a smaller count.
    if (k > freq_[c + 1]) {
      unsigned l = c + 1;
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;

      const unsigned i = son_[c];
      parent_[i] = l;
      if (i < kNodes) parent_[i + 1] = l;

      const unsigned j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kNodes) parent_[j + 1] = c;
      son_[c] = j;

      c = l;
    }
  } while ((c = parent_[c]) != 0);
}

}  // namespace helpkit
