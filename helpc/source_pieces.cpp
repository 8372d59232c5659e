#include "helpc/source_pieces.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "helpc/source_reader.h"

namespace helpc {

void CutAtEndMark(SourceBytes& bytes) {
  const void* mark = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0x1A, bytes.size());
  if (mark) bytes.resize(size_t(static_cast<const uint8_t*>(mark) - bytes.data()));
}

std::vector<size_t> PieceStarts(const SourceBytes& bytes, size_t piece_bytes) {
  std::vector<size_t> starts{0};
  const size_t step = std::max<size_t>(piece_bytes, 1);
  for (size_t at = step; at < bytes.size();) {
    const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (!lf) break;
    const size_t start = size_t(static_cast<const uint8_t*>(lf) - bytes.data()) + 1;
    if (start >= bytes.size()) break;
    starts.push_back(start);
    at = start + step;
  }
  return starts;
}

namespace {

// The first CR or LF in [p, end), or end, sixteen bytes at a time where
// the processor compares them at once, else eight.
const uint8_t* FindLineEnd(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, crs), _mm_cmpeq_epi8(v, lfs)));
    if (hit != 0) return p + std::countr_zero(unsigned(hit));
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  for (; end - p >= 8; p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);  // low byte first
    // Bytes equal to CR or LF become zero; the lowest byte flagged in
    // either mask is exact (a borrow only runs upwards).
    const uint64_t cr = w ^ (kOnes * '\r'), lf = w ^ (kOnes * '\n');
    const uint64_t hit = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
    if (hit != 0) return p + std::countr_zero(hit) / 8;
  }
  for (; p < end; ++p)
    if (*p == '\r' || *p == '\n') return p;
  return end;
}

}  // namespace

bool NextLine(const SourceBytes& bytes, size_t& pos, size_t to, size_t& start, size_t& length) {
  if (pos >= to) return false;
  const uint8_t* const base = bytes.data();
  const uint8_t* const brk = FindLineEnd(base + pos, base + to);
  start = pos;
  length = std::min<size_t>(kMaxLine, size_t(brk - base) - pos);
  pos = size_t(brk - base);
  if (pos == to) return true;  // the last line of the file, without a line end
  ++pos;
  if (*brk == '\r' && pos < bytes.size() && base[pos] == '\n') ++pos;
  return true;
}

}  // namespace helpc
