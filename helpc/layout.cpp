// Pass 2's layout of text lines (wrapping to the window width), cross-
// references, and the nibble coding of every character into OutBuffer.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "helpc/compiler.h"

namespace helpc {

namespace {

// Highest counts a topic may reach: its coded length is a 16-bit field, and
// LargestTopic (characters + 64) is one too.
constexpr uint32_t kMaxTopicBytes = 0xFFFF;
constexpr uint32_t kMaxTopicChars = 0xFFFF - kTopicSpare;

constexpr bool TakesNoColumn(uint8_t c) { return c >= kHighlight1 && c <= kCrossRefText; }

// How a character counts when a word is measured: most take a column; the
// blank, the switches and the cross-reference bytes are looked at one by one.
constexpr uint8_t kTakesColumn = 0, kLookAt = 1;
constexpr std::array<uint8_t, 256> kWordClass = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = c == ' ' || TakesNoColumn(uint8_t(c)) ? kLookAt : kTakesColumn;
  return t;
}();

// Position of the 05h that ends a cross-reference's topic number, or npos.
size_t NumberEnd(const std::string& s, size_t at) { return s.find(char(kCrossRefText), at + 1); }

// How many of the eight bytes at p, from the first, are neither a blank
// nor below 06h.
size_t PlainBytes(const uint8_t* p) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);  // low byte first
  // The lowest byte flagged in each mask is exact (a borrow only runs upwards).
  const uint64_t blank = ((w ^ (kOnes * ' ')) - kOnes) & ~(w ^ (kOnes * ' ')) & kHighs;
  const uint64_t low = (w - kOnes * 0x06) & ~w & kHighs;
  const uint64_t stop = blank | low;
  return stop == 0 ? 8 : size_t(std::countr_zero(stop) / 8);
}

}  // namespace

bool Compiler::FlushOut(bool all) {
  size_t done = 0;
  while (OutSize - done > out_block_ || (OutSize - done == out_block_ && !encoder_.HalfPending()) ||
         (all && OutSize > done)) {
    const size_t n = std::min(out_block_, OutSize - done);
    if (worker_) {
      worker_out_.insert(worker_out_.end(), OutBuffer.begin() + std::ptrdiff_t(done),
                         OutBuffer.begin() + std::ptrdiff_t(done + n));
    } else {
      uint16_t put = 0;
      const auto e = io_.Write(out_, std::span<const uint8_t>(OutBuffer.data() + done, n), put);
      if (e != pc::dosapi::DosError::None || put != n) return Fatal("Error writing to " + OutName);
    }
    done += n;
  }
  std::copy(OutBuffer.begin() + std::ptrdiff_t(done), OutBuffer.begin() + std::ptrdiff_t(OutSize), OutBuffer.begin());
  OutSize -= done;
  return true;
}

// A reader may load a topic's coded bytes into the end of one buffer and
// decode them into its start; a character then lands on a byte whose nibbles
// have both been read. `topic_lead_` is the most characters written ahead of
// the whole bytes read, so coded length + lead is the buffer that needs.
bool Compiler::CodeChar(uint8_t c) {
  const size_t before = OutSize;
  encoder_.PutRun(&c, 1, OutBuffer.data(), OutSize);
  topic_bytes_ += uint32_t(OutSize - before);
  ++topic_chars_;
  const uint32_t whole_bytes = topic_bytes_ - (encoder_.HalfPending() ? 1 : 0);
  if (topic_chars_ > whole_bytes && topic_chars_ - whole_bytes > topic_lead_) topic_lead_ = topic_chars_ - whole_bytes;
  if (topic_chars_ > kMaxTopicChars || topic_bytes_ + topic_lead_ > kMaxTopicBytes)
    return Error("Help topic text exceeds 64K");
  return OutSize < out_block_ || FlushOut(false);
}

// CodeChar for each of text[0, n) at once. A character adds at most two
// bytes begun and one to the lead; a run that might reach a topic limit
// goes character by character, so the error comes where it did.
bool Compiler::CodeRun(const uint8_t* text, size_t n) {
  if (n > kMaxLine || topic_chars_ + n > kMaxTopicChars || topic_bytes_ + topic_lead_ + 3 * n > kMaxTopicBytes) {
    for (size_t i = 0; i < n; ++i)
      if (!CodeChar(text[i])) return false;
    return true;
  }
  const size_t before = OutSize;
  const int64_t ahead = int64_t(topic_chars_) - int64_t(topic_bytes_ - (encoder_.HalfPending() ? 1 : 0));
  const uint32_t run_lead = encoder_.PutRun(text, n, OutBuffer.data(), OutSize);
  topic_bytes_ += uint32_t(OutSize - before);
  topic_chars_ += uint32_t(n);
  if (ahead + run_lead > int64_t(topic_lead_)) topic_lead_ = uint32_t(ahead + run_lead);
  return OutSize < out_block_ || FlushOut(false);
}

bool Compiler::EmitVisible(uint8_t c) {
  if (!CodeChar(c)) return false;
  if (c == kCrossRefText) InCrossRef = !InCrossRef;
  if (!TakesNoColumn(c)) ++Column;
  return true;
}

bool Compiler::EmitVisibleRun(const uint8_t* text, size_t n) {
  if (!CodeRun(text, n)) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == kCrossRefText) InCrossRef = !InCrossRef;
    if (!TakesNoColumn(text[i])) ++Column;
  }
  return true;
}

// Emits line_[from, to): a 04h is followed by its topic number up to the
// next 05h, coded as two characters, low byte first.
bool Compiler::EmitSpan(size_t from, size_t to) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(line_.data());
  size_t i = from;
  while (i < to) {
    const void* hit = std::memchr(s + i, kCrossRef, to - i);
    const size_t ref = hit ? size_t(static_cast<const uint8_t*>(hit) - s) : to;
    if (ref > i && !EmitVisibleRun(s + i, ref - i)) return false;
    if (ref == to) break;
    const size_t end = NumberEnd(line_, ref);
    uint32_t n = 0;
    bool valid = end != std::string::npos && end > ref + 1;
    for (size_t k = ref + 1; valid && k < end; ++k) {
      const char d = line_[k];
      valid = d >= '0' && d <= '9' && (n = n * 10 + uint32_t(d - '0')) <= 0xFFFF;
    }
    if (!valid) return Error("Invalid cross-reference topic number");
    if (!CodeChar(kCrossRef) || !CodeChar(uint8_t(n)) || !CodeChar(uint8_t(n >> 8))) return false;
    ++topic_refs_;
    i = end;  // the 05h is emitted next, as any other character
  }
  return true;
}

bool Compiler::EndOutputLine() {
  if (InCrossRef && !Warning("Cross-reference straddles line break")) return false;
  if (!CodeChar(kLineEnd)) return false;
  Column = 0;
  return true;
}

// Wraps a text line. Words and the blanks kept after them join one pending
// run of the line's bytes while they follow each other in it; the run is
// coded at once when something else comes (a line end, blanks dropped, a
// cross-reference), so everything is coded in the order it was before.
bool Compiler::TextLine() {
  const std::string& s = line_;
  if (!Wrapping) return EmitSpan(0, s.size()) && EndOutputLine();
  if (s.empty()) return (Column == 0 || EndOutputLine()) && EndOutputLine();
  if (s[0] == ' ' && Column > 0 && !EndOutputLine()) return false;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(s.data());
  size_t run = 0, run_end = 0;  // the pending run text[run, run_end)
  auto code_run = [&] {
    const bool ok = run_end == run || CodeRun(text + run, run_end - run);
    run = run_end;
    return ok;
  };
  // text[from, to) joins the pending run (Column and InCrossRef are the
  // caller's to move on).
  auto join = [&](size_t from, size_t to) {
    if (from != run_end) {
      if (!code_run()) return false;
      run = from;
    }
    run_end = to;
    return true;
  };
  bool ended_with_word = false;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      // Blanks take a column each while the line has room; the rest go.
      size_t j = i + 1;
      while (j < s.size() && s[j] == ' ') ++j;
      const size_t room = Column < WrapWidth ? size_t(WrapWidth - Column) : 0;
      const size_t kept = std::min(room, j - i);
      if (kept > 0) {
        if (!join(i, i + kept)) return false;
        Column += int(kept);
      }
      i = j;
      ended_with_word = false;
      continue;
    }
    // Measure the word up to the next blank in visible characters.
    size_t j = i;
    int width = 0;
    bool has_ref = false, toggles = false;
    // Eight bytes at a time up to the first blank or byte below 06h (one of
    // those the loop below looks at); each byte before it takes a column.
    while (j + 8 <= s.size()) {
      const size_t plain = PlainBytes(text + j);
      j += plain;
      width += int(plain);
      if (plain < 8) break;
    }
    for (; j < s.size(); ++j) {
      const uint8_t c = uint8_t(s[j]);
      if (kWordClass[c] == kTakesColumn) {
        ++width;
        continue;
      }
      if (c == ' ') break;
      if (c == kCrossRef) {
        has_ref = true;
        const size_t end = NumberEnd(s, j);
        j = (end == std::string::npos ? s.size() : end) - 1;
        continue;  // the 05h itself takes no column either
      }
      if (c == kCrossRefText) toggles = !toggles;
    }
    // A word wider than the whole line starts at the line's start without
    // an empty line above it.
    if (Column > 0 && Column + width > WrapWidth && (!code_run() || !EndOutputLine())) return false;
    if (has_ref) {
      if (!code_run() || !EmitSpan(i, j)) return false;
      run = run_end = j;
    } else {
      if (!join(i, j)) return false;
      Column += width;
      if (toggles) InCrossRef = !InCrossRef;
    }
    i = j;
    ended_with_word = true;
  }
  if (!code_run()) return false;
  if (ended_with_word && Column < WrapWidth) return EmitVisible(' ');
  return true;
}

bool Compiler::EndTopic() {
  if (!CodeChar(kEndOfTopic)) return false;
  const uint16_t t = open_topic_;
  if (t != 0) {
    Index[t - 1].TextLength = uint16_t(topic_bytes_);
    if (topic_chars_ > largest_chars_) {
      largest_chars_ = topic_chars_;
      largest_topic_ = t;
    }
    if (topic_refs_ > most_refs_) {
      most_refs_ = topic_refs_;
      most_refs_topic_ = t;
    }
    largest_in_place_ = std::max(largest_in_place_, topic_bytes_ + topic_lead_);
  }
  next_offset_ += topic_bytes_;
  total_bytes_ += topic_bytes_;
  total_chars_ += topic_chars_;
  topic_chars_ = topic_bytes_ = topic_refs_ = topic_lead_ = 0;
  Column = 0;
  encoder_.Align();
  open_topic_ = 0;
  return OutSize < out_block_ || FlushOut(false);
}

}  // namespace helpc
