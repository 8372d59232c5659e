#include "helpc/dump.h"

#include <cstdio>

#include "helpc/help_file.h"

namespace helpc {

namespace {

std::string Hex(uint8_t c) {
  char b[8];
  std::snprintf(b, sizeof b, "{%02X}", c);
  return b;
}

std::string Quoted(const std::string& s) {
  std::string r = "\"";
  for (char ch : s) {
    const uint8_t c = uint8_t(ch);
    r += (c >= 0x20 && c < 0x7F && c != '{') ? std::string(1, ch) : Hex(c);
  }
  return r + "\"";
}

}  // namespace

std::string ShowTopicText(const std::string& text) {
  std::string r = "|";
  bool in_ref_text = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    switch (c) {
      case kHighlight1: case kHighlight2: case kHighlight3:
        r += "{" + std::to_string(c) + "}";
        break;
      case kCrossRef: {
        unsigned n = 0;
        if (i + 1 < text.size()) n = uint8_t(text[i + 1]);
        if (i + 2 < text.size()) n |= unsigned(uint8_t(text[i + 2])) << 8;
        i += 2;
        r += "[" + std::to_string(n) + ":";
        if (i + 1 < text.size() && uint8_t(text[i + 1]) == kCrossRefText) ++i;  // opening 05h
        in_ref_text = true;
        break;
      }
      case kCrossRefText:
        r += in_ref_text ? "]" : "{05}";
        in_ref_text = false;
        break;
      case kLineEnd:
        r += "|\n|";
        break;
      case kPageBreak:
        r += "{page}";
        break;
      default:
        r += (c >= 0x20 && c < 0x7F && c != '{' && c != '[' && c != ']') ? std::string(1, char(c)) : Hex(c);
    }
  }
  return r + "|";
}

std::string DumpHelpFile(std::vector<uint8_t> bytes, bool* ok) {
  HelpFile f;
  const LoadResult lr = f.Load(std::move(bytes));
  if (ok) *ok = lr == LoadResult::Ok;
  if (lr == LoadResult::TooShort) return "not a help file: shorter than a header\n";
  if (lr == LoadResult::BadId) return "not a help file: no BWH2 mark\n";
  if (lr == LoadResult::BadTables) return "not a help file: tables run past the end of the file\n";
  const HelpHeader& h = f.Header();
  char line[160];
  std::string r = "Header\n";
  std::snprintf(line, sizeof line,
                "  TopicSlots %u\n  LargestTopic %u\n  IndexedTopics %u\n  NameSize %u\n  Width %u\n  CharTable",
                h.TopicSlots, h.LargestTopic, h.IndexedTopics, h.NameSize, h.Width);
  r += line;
  for (uint8_t c : h.Table) {
    std::snprintf(line, sizeof line, " %02X", c);
    r += line;
  }
  r += "\nTopics\n";
  for (unsigned t = 1; t <= h.TopicSlots; ++t) {
    const TopicEntry e = f.Entry(uint16_t(t));
    if (!e.Used()) {
      std::snprintf(line, sizeof line, "  %5u  empty\n", t);
      r += line;
      continue;
    }
    std::snprintf(line, sizeof line, "  %5u  offset %u  length %u  ", t, unsigned(e.TextOffset), e.TextLength);
    r += line + Quoted(f.Name(uint16_t(t))) + "\n";
  }
  r += "Index order\n";
  const std::vector<uint16_t> map = f.TopicMap();
  for (size_t i = 0; i < map.size(); ++i) {
    std::snprintf(line, sizeof line, "  %5u%s ", map[i], i < h.IndexedTopics ? "" : " (not indexed)");
    r += line + Quoted(f.Name(map[i])) + "\n";
  }
  for (unsigned t = 1; t <= h.TopicSlots; ++t) {
    if (!f.Entry(uint16_t(t)).Used()) continue;
    r += "Topic " + std::to_string(t) + " " + Quoted(f.Name(uint16_t(t))) + "\n";
    std::string text;
    DecodeResult why;
    if (!f.ReadTopic(uint16_t(t), text, &why)) {
      r += why == DecodeResult::TooLong ? "  cannot decode: longer than LargestTopic\n"
                                        : "  cannot decode: coded text ends early\n";
      if (ok) *ok = false;
      continue;
    }
    r += ShowTopicText(text) + "\n";
  }
  return r;
}

}  // namespace helpc
