// Inputs shared by the archive tests: text that packs well, bytes that do
// not, and runs long enough to make the adaptive code rebuild its tree.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace helpkit::testing {

inline std::vector<uint8_t> Text(size_t n) {
  static const std::string words[] = {"window ", "macro ", "help ", "topic ", "key ", "the ", "screen ",
                                      "\r\n", "resident ", "index ", "cross-reference ", "DOS "};
  std::mt19937 rng(7);
  std::vector<uint8_t> out;
  while (out.size() < n) {
    const std::string& w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}

inline std::vector<uint8_t> Noise(size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

}  // namespace helpkit::testing
