// The -lh1- method: a 4 KB sliding dictionary (matches of 3 to 60 bytes) with
// the literal bytes and match lengths in an adaptive Huffman code and the
// match distances in a fixed code (upper six bits by table, lower six plain).
// Bits are written most significant first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace helpkit {

// Packs `data`. Deterministic: the same bytes always give the same output.
std::vector<uint8_t> CompressLh1(std::span<const uint8_t> data);

// Unpacks `original_size` bytes from `packed` into `out`. Returns false when
// the packed bytes end before that many bytes were decoded; never reads past
// `packed`.
bool DecompressLh1(std::span<const uint8_t> packed, uint32_t original_size, std::vector<uint8_t>& out);

}  // namespace helpkit
