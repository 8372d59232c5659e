/*
 * Turns a help file into readable text and hands it to a callback in pieces. Dumper reads the
 * header and tables first, since the listings and the topic texts all depend on them, then lists
 * the slots and the index order, then decodes the topics either one by one or in groups on a
 * TaskRunner. Output gathers in one string that is flushed as it grows; groups gather their own
 * strings, which are written in topic order. The two public dump functions share this path, and
 * ShowTopicText uses the same text formatter directly.
 */
#include "helpc/dump.h"

#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>

#include "helpc/help_file.h"
#include "pc/abi/little_endian.h"

namespace helpc {

namespace {

constexpr size_t kFlushBytes = 1 << 16;  // pieces handed to the output
constexpr uint64_t kGroupBytes = 1 << 18;  // coded bytes of a group of topics dumped at once
// Keeps groups bounded when the texts are tiny: even topics of length 0 fill a group after 262144
// / 32 = 8192 of them.
constexpr uint64_t kTopicLineBytes = 32;  // what a topic counts for besides its text

// The brace and the brackets are left out because the notation uses them itself; they go through
// AppendHex instead.
constexpr bool Plain(uint8_t c) { return c >= 0x20 && c < 0x7F && c != '{' && c != '[' && c != ']'; }

constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = Plain(uint8_t(c));
  return t;
}();

// Where the run of plain characters from text[i] ends: sixteen bytes at a
// time where the processor compares them at once.
size_t PlainEnd(std::string_view text, size_t i) {
#if defined(__SSE2__)
  // Signed, bytes from 80h are below 20h; the rest of the test is exact.
  const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7E);
  const __m128i brace = _mm_set1_epi8('{'), open = _mm_set1_epi8('['), close = _mm_set1_epi8(']');
  // Needs i <= text.size(), or the unsigned subtraction wraps. The caller passes at most one past
  // a valid index, which keeps this.
  for (; text.size() - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpgt_epi8(v, above)),
        _mm_or_si128(_mm_cmpeq_epi8(v, brace), _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close))));
    // One bit per byte, the first byte lowest, so the count of trailing zeros is the distance to
    // the first stop: a mask of 0008h means text[i + 3].
    const int hit = _mm_movemask_epi8(stop);
    if (hit != 0) return i + size_t(std::countr_zero(unsigned(hit)));
  }
#endif
  while (i < text.size() && kPlain[uint8_t(text[i])]) ++i;
  return i;
}

void AppendHex(std::string& r, uint8_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  r += '{';
  r += kDigits[c >> 4];
  r += kDigits[c & 15];
  r += '}';
}

// Names keep "[" and "]" as they are, since cross-references are marked in topic texts only; "{"
// is still coded so that it cannot be taken for the start of a {XX}.
std::string Quoted(const std::string& s) {
  std::string r = "\"";
  for (char ch : s) {
    const uint8_t c = uint8_t(ch);
    if (c >= 0x20 && c < 0x7F && c != '{') r += ch;
    else AppendHex(r, c);
  }
  return r + "\"";
}

// Expects the text without its end-of-topic character; a 00h in it would be shown like any other
// unprintable one.
void AppendTopicText(std::string_view text, std::string& r) {
  r += '|';
  bool in_ref_text = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (kPlain[c]) {
      // A run of plain characters at once.
      const size_t j = PlainEnd(text, i + 1);
      r.append(text.data() + i, j - i);
      // The loop's ++i then lands on j, the first character that is not plain.
      i = j - 1;
      continue;
    }
    switch (c) {
      case kHighlight1: case kHighlight2: case kHighlight3:
        r += '{';
        r += char('0' + c);
        r += '}';
        break;
      case kCrossRef: {
        // The two number bytes, low one first, may have any value, even that of a control code, so
        // they are taken here and never reach the switch. 04h 0Ch 00h 05h "text" 05h becomes
        // [12:text]. Bytes missing at the end of the text count as 0, and `i` may then pass the
        // end, which just ends the loop.
        unsigned n = 0;
        if (i + 1 < text.size()) n = uint8_t(text[i + 1]);
        if (i + 2 < text.size()) n |= unsigned(uint8_t(text[i + 2])) << 8;
        i += 2;
        r += '[';
        r += std::to_string(n);
        r += ':';
        if (i + 1 < text.size() && uint8_t(text[i + 1]) == kCrossRefText) ++i;  // opening 05h
        in_ref_text = true;
        break;
      }
      case kCrossRefText:
        // Only a 05h that closes an open reference becomes "]"; a stray one is shown as {05}.
        if (in_ref_text) r += ']';
        else AppendHex(r, c);
        in_ref_text = false;
        break;
      case kLineEnd:
        // Closes this line's mark and opens the next one's, so a text that ends with a line end
        // shows a last empty line "||".
        r += "|\n|";
        break;
      case kPageBreak:
        r += "{page}";
        break;
      default:
        AppendHex(r, c);
    }
  }
  r += '|';
}


// A whole file in memory as HelpBytes.
class MemoryBytes : public HelpBytes {
 public:
  explicit MemoryBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    // Compared in two steps because offset + out.size() could overflow; the subtraction cannot,
    // once offset is known to be within the file.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Made for a single Run. It keeps references to the input and the callback, so both must outlive
// it. `h_`, `tables_` and `decoder_` are not changed once the topics start, which is what lets
// tasks share them.
class Dumper {
 public:
  Dumper(HelpBytes& in, const std::function<void(std::string_view)>& out, TaskRunner* runner)
      : in_(in), out_(out), runner_(runner) {}

  // On NotHelpFile `why` gets the reason and nothing is written.
  DumpResult Run(std::string& why) {
    const DumpResult r = Tables();
    if (r == DumpResult::NotHelpFile) {
      // Here text_ holds the reason instead of a dump; returning without a Flush keeps it from the
      // callback.
      why = text_;
      return r;
    }
    if (r != DumpResult::Ok) {
      Flush();
      return r;
    }
    ListSlots();
    ListIndexOrder();
    decoder_ = std::make_unique<TopicDecoder>(h_.Table);
    const DumpResult result = runner_ && runner_->Width() > 1 ? TopicsAtOnce() : TopicsInTurn();
    Flush();
    return result;
  }

 private:
  // What one topic's dump needs besides the file's tables.
  struct Scratch {
    std::vector<uint8_t> coded, decoded;
  };

  // Topics `first` on, one after another.
  DumpResult TopicsInTurn(unsigned first = 1) {
    DumpResult result = DumpResult::Ok;
    Scratch scratch;
    // The counter is wider than the 16-bit slot count: with 65535 slots a 16-bit one would wrap to
    // 0 and the loop would not end.
    for (unsigned t = first; t <= h_.TopicSlots; ++t) {
      const TopicEntry e = Entry(t);
      if (!e.Used()) continue;
      const DumpResult tr = Topic(t, e, scratch, text_);
      // A failed read ends the dump, and Run still flushes what was gathered. An undecodable topic
      // is only remembered, and later good topics do not clear it.
      if (tr == DumpResult::ReadFailed) return tr;
      if (tr != DumpResult::Ok) result = tr;
      if (text_.size() >= kFlushBytes) Flush();
    }
    return result;
  }

  // The topics in groups of about kGroupBytes coded bytes, a round of
  // groups decoded at the same time and written in order before the next
  // round (so memory stays bounded); the text is the one TopicsInTurn writes.
  // The groups' buffers serve every round. When memory runs out in a
  // round, nothing of it has been written: it and the rest go one topic
  // after another.
  DumpResult TopicsAtOnce() {
    struct Group {
      unsigned first = 0, last = 0;  // topics [first, last)
      std::string text;
      Scratch scratch;
      DumpResult result = DumpResult::Ok;
    };
    std::vector<Group> round(size_t(runner_->Width()) * 2);
    DumpResult result = DumpResult::Ok;
    unsigned t = 1;
    while (t <= h_.TopicSlots) {
      const unsigned round_first = t;
      size_t groups = 0;
      for (; groups < round.size() && t <= h_.TopicSlots; ++groups) {
        Group& g = round[groups];
        g.first = t;
        // The size is tested before each topic, so a group takes at least one and may run over by
        // part of the last. Topics of 65504 coded bytes count 65536 each, giving four to a group.
        for (uint64_t bytes = 0; t <= h_.TopicSlots && bytes < kGroupBytes; ++t) {
          const TopicEntry e = Entry(t);
          if (e.Used()) bytes += e.TextLength + kTopicLineBytes;
        }
        g.last = t;
        g.text.clear();
        g.result = DumpResult::Ok;
      }
      try {
        // Each task writes only to its own round[i], so no lock is needed; the tables and the
        // decoder are only read.
        runner_->Run(groups, [&](size_t i) {
          Group& g = round[i];
          for (unsigned u = g.first; u < g.last; ++u) {
            const TopicEntry e = Entry(u);
            if (!e.Used()) continue;
            const DumpResult tr = Topic(u, e, g.scratch, g.text);
            if (tr == DumpResult::ReadFailed) {
              // Stops this group alone. The writing loop below ends at the first failed group in
              // topic order, so text from groups behind it is not written.
              g.result = tr;
              return;
            }
            if (tr != DumpResult::Ok) g.result = tr;
          }
        });
      } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the buffers' memory back before the retry; clear()
        // would keep the vector's own storage.
        std::vector<Group>().swap(round);
        const DumpResult rest = TopicsInTurn(round_first);
        // A BadTopics from an earlier round must survive when the rest goes well.
        return rest != DumpResult::Ok ? rest : result;
      }
      for (size_t i = 0; i < groups; ++i) {
        const Group& g = round[i];
        // Before the first group text_ still holds the end of the listings, which must come out
        // ahead of the topics.
        Flush();
        if (!g.text.empty()) out_(g.text);
        if (g.result == DumpResult::ReadFailed) return g.result;
        if (g.result != DumpResult::Ok) result = g.result;
      }
    }
    return result;
  }

 private:
  DumpResult Tables() {
    std::array<uint8_t, kHeaderSize> head{};
    const uint64_t size = in_.Size();
    if (size < kHeaderSize || !in_.ReadAt(0, head)) {
      text_ = "not a help file: shorter than a header";
      return DumpResult::NotHelpFile;
    }
    ParseHeader(head, h_);
    if (!h_.IdValid()) {
      text_ = "not a help file: no BWH2 mark";
      return DumpResult::NotHelpFile;
    }
    // This check carries the later table reads: once it passes, Name and Entry stay within tables_
    // for topics 1 to TopicSlots without checks of their own.
    if (h_.TextsOffset() > size) {
      text_ = "not a help file: tables run past the end of the file";
      return DumpResult::NotHelpFile;
    }
    tables_.resize(h_.TextsOffset() - kHeaderSize);
    if (!in_.ReadAt(kHeaderSize, tables_)) return DumpResult::ReadFailed;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Header\n  TopicSlots %u\n  LargestTopic %u\n  IndexedTopics %u\n  NameSize %u\n  Width %u\n"
                  "  CharTable",
                  h_.TopicSlots, h_.LargestTopic, h_.IndexedTopics, h_.NameSize, h_.Width);
    text_ += line;
    for (uint8_t c : h_.Table) {
      std::snprintf(line, sizeof line, " %02X", c);
      text_ += line;
    }
    text_ += "\n";
    return DumpResult::Ok;
  }

  // Takes an offset in the file; tables_ starts right behind the header, hence the subtraction.
  const uint8_t* Table(uint32_t file_offset) const { return tables_.data() + (file_offset - kHeaderSize); }
  // `t` counts from 1 and must be a valid slot, which callers have to ensure; 0 would wrap in t -
  // 1.
  std::string Name(unsigned t) const {
    if (h_.NameSize == 0) return {};
    return ParseName(std::span<const uint8_t>(Table(h_.NameTableOffset()) + (t - 1) * h_.NameSize, h_.NameSize));
  }
  TopicEntry Entry(unsigned t) const {
    return ParseEntry(std::span<const uint8_t, kIndexEntrySize>(
        Table(h_.TopicIndexOffset()) + (t - 1) * kIndexEntrySize, kIndexEntrySize));
  }

  void ListSlots() {
    char line[160];
    text_ += "Topics\n";
    for (unsigned t = 1; t <= h_.TopicSlots; ++t) {
      const TopicEntry e = Entry(t);
      if (!e.Used()) {
        std::snprintf(line, sizeof line, "  %5u  empty\n", t);
        text_ += line;
      } else {
        std::snprintf(line, sizeof line, "  %5u  offset %u  length %u  ", t, unsigned(e.TextOffset), e.TextLength);
        // The name is appended as a string because it can outgrow `line`: 254 characters coded as
        // {XX} take 1016.
        text_ += line + Quoted(Name(t)) + "\n";
      }
      if (text_.size() >= kFlushBytes) Flush();
    }
  }

  void ListIndexOrder() {
    char line[160];
    text_ += "Index order\n";
    for (unsigned i = 0; i < h_.TopicSlots; ++i) {
      // The span reaches just past entry i: for i = 3 it covers 8 bytes and the number is read at
      // 6.
      const uint16_t t = pc::abi::Get16(std::span<const uint8_t>(Table(h_.TopicMapOffset()), 2 * i + 2), 2 * i);
      std::snprintf(line, sizeof line, "  %5u%s ", t, i < h_.IndexedTopics ? "" : " (not indexed)");
      text_ += line;
      // The map comes from the file and may hold 0 or a number past the last slot; Name would then
      // read outside the table, so an empty name is shown.
      text_ += (t >= 1 && t <= h_.TopicSlots) ? Quoted(Name(t)) : "\"\"";
      text_ += "\n";
      if (text_.size() >= kFlushBytes) Flush();
    }
  }

  // Topic t's dump appended to `text`. Reads the file and the tables only,
  // so topics may be dumped at the same time with a Scratch each.
  DumpResult Topic(unsigned t, const TopicEntry& e, Scratch& s, std::string& text) const {
    text += "Topic " + std::to_string(t) + " " + Quoted(Name(t)) + "\n";
    // Stays in force when the topic's place lies outside the file, so such a topic is reported as
    // ending early.
    DecodeResult why = DecodeResult::Truncated;
    if (e.TextOffset <= in_.Size() && e.TextLength <= in_.Size() - e.TextOffset) {
      s.coded.resize(e.TextLength);
      if (!in_.ReadAt(e.TextOffset, s.coded)) return DumpResult::ReadFailed;
      // LargestTopic is the room a decoded topic may take, end mark included; one that needs more
      // gives TooLong.
      s.decoded.resize(h_.LargestTopic);
      size_t n = 0;
      why = decoder_->Decode(s.coded, s.decoded, n);
      if (why == DecodeResult::Ok) {
        // Ok comes only after the end-of-topic character has been stored, so n is at least 1 and n
        // - 1 drops that character.
        AppendTopicText(std::string_view(reinterpret_cast<const char*>(s.decoded.data()), n - 1), text);
        text += '\n';
        return DumpResult::Ok;
      }
    }
    text += why == DecodeResult::TooLong ? "  cannot decode: longer than LargestTopic\n"
                                         : "  cannot decode: coded text ends early\n";
    return DumpResult::BadTopics;
  }

  void Flush() {
    if (!text_.empty()) out_(text_);
    text_.clear();
  }

  HelpBytes& in_;
  const std::function<void(std::string_view)>& out_;
  TaskRunner* runner_;
  HelpHeader h_;
  std::vector<uint8_t> tables_;  // name table, topic index and map
  std::unique_ptr<TopicDecoder> decoder_;  // made for the file's table once the tables are read
  std::string text_;
};

}  // namespace

std::string ShowTopicText(std::string_view text) {
  std::string r;
  AppendTopicText(text, r);
  return r;
}

DumpResult DumpHelpFile(HelpBytes& in, const std::function<void(std::string_view)>& out, std::string* why,
                        TaskRunner* runner) {
  std::string reason;
  const DumpResult r = Dumper(in, out, runner).Run(reason);
  // Also overwrites the caller's string when there is nothing to report: it is then empty.
  if (why) *why = reason;
  return r;
}

std::string DumpHelpFile(std::vector<uint8_t> bytes, bool* ok) {
  MemoryBytes in(std::move(bytes));
  std::string text;
  std::string why;
  const DumpResult r = DumpHelpFile(in, [&text](std::string_view piece) { text += piece; }, &why);
  if (ok) *ok = r == DumpResult::Ok;
  // For a file that is not a help file the callback was never called and `text` is empty, so the
  // reason takes its place.
  return r == DumpResult::NotHelpFile ? why + "\n" : text;
}

}  // namespace helpc
