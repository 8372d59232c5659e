// Writing and reading cells straight in video memory (or in any buffer the
// target points at), with the CGA's retrace wait where it matters.
//
// Nothing here clips: a cell's place is computed from the row, column and
// row width exactly as given, with 16-bit offset arithmetic inside the
// segment, so a write can never leave PC memory.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/abi/bda.h"
#include "screen/screen.h"

namespace screen {

namespace {
constexpr uint16_t kColorStatusPort = 0x3DA;
constexpr uint8_t kDisplayDisabled = 0x01;  // horizontal or vertical retrace
constexpr uint8_t kVerticalRetrace = 0x08;
// A status port that never changes (no CGA behind it) must not hang the
// program: after this many polls the access goes ahead.
constexpr int kMaxRetracePolls = 0x10000;
constexpr uint32_t kChunkCells = 256;

// The bytes [at, at + n) as one host range, when they wrap neither the
// segment's offset nor the address space; null otherwise.
uint8_t* Contiguous(pc::Memory& mem, pc::FarPtr at, uint32_t n) {
  if (uint32_t(at.offset) + n > 0x10000) return nullptr;
  if (at.Linear() + n > pc::kAddressSpace) return nullptr;
  return mem.Linear(at.Linear());
}

pc::FarPtr Cell(pc::FarPtr base, uint32_t index) {
  return base.Plus(int32_t(uint16_t(index * 2)));
}

// Interleaves characters with one attribute into cell words at `out`
// (which may be unaligned): 16 cells per step with SSE2, else 4 per step in
// a 64-bit register; the host is little-endian, as PC memory is.
void Interleave(uint8_t* out, const uint8_t* chars, uint32_t n, VideoAttr attr) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i attrs = _mm_set1_epi8(char(attr));
  auto sixteen = [&](uint32_t at) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at), _mm_unpacklo_epi8(c, attrs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at + 16), _mm_unpackhi_epi8(c, attrs));
  };
  for (; i + 16 <= n; i += 16) sixteen(i);
  if (i < n && n >= 16) {  // the tail as the last sixteen cells again: same values
    sixteen(n - 16);
    return;
  }
#endif
  const uint64_t high = uint64_t(attr) << 8;
  for (; i + 4 <= n; i += 4) {
    uint32_t four;
    std::memcpy(&four, chars + i, 4);
    uint64_t t = four;
    t = (t | (t << 16)) & 0x0000FFFF0000FFFFull;
    t = (t | (t << 8)) & 0x00FF00FF00FF00FFull;
    t |= high * 0x0001000100010001ull;
    std::memcpy(out + 2 * i, &t, 8);
  }
  for (; i < n; ++i) {
    out[2 * i] = chars[i];
    out[2 * i + 1] = attr;
  }
}

}  // namespace

template <class Access>
void Screen::AtRetrace(bool move_form, Access access) {
  const bool was_enabled = m_.InterruptsEnabled();
  m_.Cli();
  uint8_t status = m_.In(kColorStatusPort);
  if (move_form || !(status & kVerticalRetrace)) {
    int polls = 0;
    while ((status & kDisplayDisabled) && polls++ < kMaxRetracePolls) status = m_.In(kColorStatusPort);
    while (!(status & kDisplayDisabled) && polls++ < kMaxRetracePolls)
      status = m_.In(kColorStatusPort);
  }
  access();
  if (was_enabled) m_.Sti();
}

uint16_t Screen::TargetOffset(uint8_t row, uint8_t column) const {
  return uint16_t(((row - 1) * state.TargetColumns + (column - 1)) * 2);
}

void Screen::StoreCells(pc::FarPtr at, std::string_view chars, VideoAttr attr, bool snow) {
  pc::Memory& mem = m_.mem();
  const uint32_t n = uint32_t(chars.size());
  if (!snow) {
    if (uint8_t* p = Contiguous(mem, at, 2 * n)) {
      Interleave(p, reinterpret_cast<const uint8_t*>(chars.data()), n, attr);
      return;
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t cell = uint16_t(uint8_t(chars[i]) | (attr << 8));
    const pc::FarPtr p = Cell(at, i);
    if (snow) {
      AtRetrace(false, [&] { mem.Write16(p, cell); });
    } else {
      mem.Write16(p, cell);
    }
  }
}

void Screen::FillCells(pc::FarPtr at, uint16_t count, uint8_t c, VideoAttr attr, bool snow) {
  pc::Memory& mem = m_.mem();
  const uint16_t cell = uint16_t(c | (attr << 8));
  if (!snow) {
    if (uint8_t* p = Contiguous(mem, at, 2u * count)) {
      uint16_t words[kChunkCells];
      std::fill(words, words + kChunkCells, cell);
      for (uint32_t done = 0; done < count;) {
        const uint32_t k = std::min<uint32_t>(count - done, kChunkCells);
        std::memcpy(p + 2 * done, words, 2 * k);
        done += k;
      }
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const pc::FarPtr p = Cell(at, i);
    if (snow) {
      AtRetrace(false, [&] { mem.Write16(p, cell); });
    } else {
      mem.Write16(p, cell);
    }
  }
}

void Screen::MoveCells(pc::FarPtr source, pc::FarPtr dest, uint16_t count, bool snow,
                       bool move_form) {
  if (count == 0) return;
  pc::Memory& mem = m_.mem();
  const uint32_t bytes = 2u * count;
  if (!snow) {
    uint8_t* from = Contiguous(mem, source, bytes);
    uint8_t* to = Contiguous(mem, dest, bytes);
    if (from && to) {
      std::memmove(to, from, bytes);
      return;
    }
  }
  // Cell by cell; backwards whenever the destination starts inside the
  // source, so overlapping copies move every cell (whatever the segment
  // values that name the two places).
  const uint32_t s = source.Linear(), d = dest.Linear();
  const bool backwards = s < d && d < s + bytes;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t i = backwards ? count - 1 - k : k;
    const pc::FarPtr from = Cell(source, i), to = Cell(dest, i);
    if (snow) {
      AtRetrace(move_form, [&] { mem.Write16(to, mem.Read16(from)); });
    } else {
      mem.Write16(to, mem.Read16(from));
    }
  }
}

void Screen::WriteAt(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr) {
  if (s.empty()) return;
  const pc::FarPtr at{state.TargetSegment, TargetOffset(row, column)};
  StoreCells(at, s.substr(0, 255), attr, SnowTarget(state.TargetSegment));
}

void Screen::WriteInWindow(std::string_view s, uint8_t row, uint8_t column, VideoAttr attr) {
  WriteAt(s, uint8_t(row + state.WinTop), uint8_t(column + state.WinLeft), ToMonoAttr(attr));
}

std::string Screen::ReadBytesAt(uint8_t count, uint8_t row, uint8_t column, int odd) {
  std::string out(count, '\0');
  const pc::FarPtr at{state.TargetSegment, uint16_t(TargetOffset(row, column) + odd)};
  const bool snow = SnowTarget(state.TargetSegment);
  pc::Memory& mem = m_.mem();
  for (uint32_t i = 0; i < count; ++i) {
    const pc::FarPtr p = Cell(at, i);
    if (snow) {
      AtRetrace(false, [&] { out[i] = char(mem.Read8(p)); });
    } else {
      out[i] = char(mem.Read8(p));
    }
  }
  return out;
}

std::string Screen::ReadCharsAt(uint8_t count, uint8_t row, uint8_t column) {
  return ReadBytesAt(count, row, column, 0);
}
std::string Screen::ReadAttrsAt(uint8_t count, uint8_t row, uint8_t column) {
  return ReadBytesAt(count, row, column, 1);
}
std::string Screen::ReadCharsInWindow(uint8_t count, uint8_t row, uint8_t column) {
  return ReadBytesAt(count, uint8_t(row + state.WinTop), uint8_t(column + state.WinLeft), 0);
}
std::string Screen::ReadAttrsInWindow(uint8_t count, uint8_t row, uint8_t column) {
  return ReadBytesAt(count, uint8_t(row + state.WinTop), uint8_t(column + state.WinLeft), 1);
}

void Screen::PaintAttrAt(uint16_t count, uint8_t row, uint8_t column, VideoAttr attr) {
  const pc::FarPtr at{state.TargetSegment, uint16_t(TargetOffset(row, column) + 1)};
  const bool snow = SnowTarget(state.TargetSegment);
  pc::Memory& mem = m_.mem();
  for (uint32_t i = 0; i < count; ++i) {
    const pc::FarPtr p = Cell(at, i);
    if (snow) {
      AtRetrace(false, [&] { mem.Write8(p, attr); });
    } else {
      mem.Write8(p, attr);
    }
  }
}

void Screen::PaintAttrInWindow(uint16_t count, uint8_t row, uint8_t column, VideoAttr attr) {
  PaintAttrAt(count, uint8_t(row + state.WinTop), uint8_t(column + state.WinLeft),
              ToMonoAttr(attr));
}

void Screen::CopyCells(pc::FarPtr source, pc::FarPtr dest, uint16_t count) {
  const bool snow = SnowTarget(source.segment) || SnowTarget(dest.segment);
  MoveCells(source, dest, count, snow, source.segment == dest.segment);
}

void Screen::PutCharAtCursor(uint8_t c) {
  if (state.WriteDirect && state.IsTextMode) {
    uint16_t pos;
    if (state.ShadowBufferInUse) {
      pc::Regs q = CallRegs();
      q.ax = 0x0300;
      q.set_bh(state.Page);
      Int(0x10, q);
      pos = q.dx;
    } else {
      pos = Bda16(uint16_t(pc::bda::kCursorPos + 2 * state.Page));
    }
    const uint16_t offset = uint16_t(((pos >> 8) * state.Columns + (pos & 0xFF)) * 2);
    const char ch = char(c);
    StoreCells(pc::FarPtr{state.ScreenSegment, offset}, std::string_view(&ch, 1),
               state.CurrentAttr, state.AvoidSnow);
    return;
  }
  pc::Regs q = CallRegs();
  q.ax = uint16_t(0x0900 | c);  // write character and attribute at cursor
  q.bx = uint16_t((state.Page << 8) | state.CurrentAttr);
  q.cx = 1;
  Int(0x10, q);
}

uint8_t Screen::CharAtCursor() {
  pc::Regs q = CallRegs();
  q.ax = 0x0800;  // read character and attribute at cursor
  q.set_bh(state.Page);
  Int(0x10, q);
  return q.al();
}

VideoAttr Screen::AttrAtCursor() {
  pc::Regs q = CallRegs();
  q.ax = 0x0800;
  q.set_bh(state.Page);
  Int(0x10, q);
  return q.ah();
}

}  // namespace screen
