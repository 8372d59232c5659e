// Pass 2's layout of text lines (wrapping to the window width), cross-
// references, and the nibble coding of every character into OutBuffer.
#include <algorithm>

#include "helpc/compiler.h"

namespace helpc {

namespace {

// Highest counts a topic may reach: its coded length is a 16-bit field, and
// LargestTopic (characters + 64) is one too.
constexpr uint32_t kMaxTopicBytes = 0xFFFF;
constexpr uint32_t kMaxTopicChars = 0xFFFF - kTopicSpare;

bool TakesNoColumn(uint8_t c) { return c >= kHighlight1 && c <= kCrossRefText; }

// Position of the 05h that ends a cross-reference's topic number, or npos.
size_t NumberEnd(const std::string& s, size_t at) { return s.find(char(kCrossRefText), at + 1); }

}  // namespace

bool Compiler::FlushOut(bool all) {
  size_t done = 0;
  while (OutBuffer.size() - done > kOutBufferSize ||
         (OutBuffer.size() - done == kOutBufferSize && !encoder_.HalfPending()) ||
         (all && OutBuffer.size() > done)) {
    const size_t n = std::min(kOutBufferSize, OutBuffer.size() - done);
    uint16_t put = 0;
    const auto e = io_.Write(out_, std::span<const uint8_t>(OutBuffer.data() + done, n), put);
    if (e != pc::dosapi::DosError::None || put != n) return Fatal("Error writing to " + OutName);
    done += n;
  }
  OutBuffer.erase(OutBuffer.begin(), OutBuffer.begin() + std::ptrdiff_t(done));
  return true;
}

// A reader may load a topic's coded bytes into the end of one buffer and
// decode them into its start; a character then lands on a byte whose nibbles
// have both been read. `topic_lead_` is the most characters written ahead of
// the whole bytes read, so coded length + lead is the buffer that needs.
bool Compiler::CodeChar(uint8_t c) {
  topic_bytes_ += encoder_.Put(c, OutBuffer);
  ++topic_chars_;
  const uint32_t whole_bytes = topic_bytes_ - (encoder_.HalfPending() ? 1 : 0);
  if (topic_chars_ > whole_bytes && topic_chars_ - whole_bytes > topic_lead_) topic_lead_ = topic_chars_ - whole_bytes;
  if (topic_chars_ > kMaxTopicChars || topic_bytes_ + topic_lead_ > kMaxTopicBytes)
    return Error("Help topic text exceeds 64K");
  return OutBuffer.size() < kOutBufferSize || FlushOut(false);
}

bool Compiler::EmitVisible(uint8_t c) {
  if (!CodeChar(c)) return false;
  if (c == kCrossRefText) InCrossRef = !InCrossRef;
  if (!TakesNoColumn(c)) ++Column;
  return true;
}

// Emits line_[from, to): a 04h is followed by its topic number up to the
// next 05h, coded as two characters, low byte first.
bool Compiler::EmitSpan(size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const uint8_t c = uint8_t(line_[i]);
    if (c != kCrossRef) {
      if (!EmitVisible(c)) return false;
      continue;
    }
    const size_t end = NumberEnd(line_, i);
    uint32_t n = 0;
    bool valid = end != std::string::npos && end > i + 1;
    for (size_t k = i + 1; valid && k < end; ++k) {
      const char d = line_[k];
      valid = d >= '0' && d <= '9' && (n = n * 10 + uint32_t(d - '0')) <= 0xFFFF;
    }
    if (!valid) return Error("Invalid cross-reference topic number");
    if (!CodeChar(kCrossRef) || !CodeChar(uint8_t(n)) || !CodeChar(uint8_t(n >> 8))) return false;
    ++topic_refs_;
    i = end - 1;  // the 05h is emitted next, as any other character
  }
  return true;
}

bool Compiler::EndOutputLine() {
  if (InCrossRef && !Warning("Cross-reference straddles line break")) return false;
  if (!CodeChar(kLineEnd)) return false;
  Column = 0;
  return true;
}

bool Compiler::TextLine() {
  const std::string& s = line_;
  if (!Wrapping) return EmitSpan(0, s.size()) && EndOutputLine();
  if (s.empty()) return (Column == 0 || EndOutputLine()) && EndOutputLine();
  if (s[0] == ' ' && Column > 0 && !EndOutputLine()) return false;
  bool ended_with_word = false;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      if (Column < WrapWidth && !EmitVisible(' ')) return false;
      ++i;
      ended_with_word = false;
      continue;
    }
    // Measure the word up to the next blank in visible characters.
    size_t j = i;
    int width = 0;
    while (j < s.size() && s[j] != ' ') {
      const uint8_t c = uint8_t(s[j]);
      if (c == kCrossRef) {
        const size_t end = NumberEnd(s, j);
        j = end == std::string::npos ? s.size() : end;
        continue;  // the 05h itself takes no column either
      }
      if (!TakesNoColumn(c)) ++width;
      ++j;
    }
    // A word wider than the whole line starts at the line's start without
    // an empty line above it.
    if (Column > 0 && Column + width > WrapWidth && !EndOutputLine()) return false;
    if (!EmitSpan(i, j)) return false;
    i = j;
    ended_with_word = true;
  }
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
  return OutBuffer.size() < kOutBufferSize || FlushOut(false);
}

}  // namespace helpc
