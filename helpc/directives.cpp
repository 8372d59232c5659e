// Reading a source line: directive words, numbers, names.
#include <string_view>

#include "helpc/compiler.h"
#include "screen/strings.h"

namespace helpc {

namespace {

constexpr size_t kMaxWord = 8;

// The cast matters where char is signed: a byte from 80h up would compare as negative and end the
// word, cutting accented letters off.
bool EndsWord(char c) { return uint8_t(c) <= 0x20 || c == ';'; }

// Skips spaces only; a tab stops it, and ReadWord then returns an empty word.
size_t SkipBlanks(const std::string& s, size_t pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
  return pos;
}

// Leaves `pos` behind the last character taken, so a word of more than eight characters is split
// and its rest is still to be read.
std::string ReadWord(const std::string& s, size_t& pos) {
  std::string w;
  while (pos < s.size() && w.size() < kMaxWord && !EndsWord(s[pos])) w += s[pos++];
  return w;
}

}  // namespace

Compiler::ParsedLine Compiler::Parse(const std::string& line) {
  ParsedLine p;
  if (!line.empty() && line[0] == ';') {
    p.comment = true;
    return p;
  }
  if (line.empty() || line[0] != '!') return p;
  size_t pos = SkipBlanks(line, 1);
  // Five letters decide: "NOINDEX" is cut to "NOIND", while "LINES" stays whole and does not match
  // "LINE".
  const std::string key = screen::UpperString(ReadWord(line, pos).substr(0, 5));
  p.args = pos;
  struct Entry { std::string_view key; Directive d; };
  static constexpr Entry kTable[] = {
      {"TOPIC", Directive::Topic},   {"LINE", Directive::Line},     {"PAGE", Directive::Page},
      {"WIDTH", Directive::Width},   {"INDEX", Directive::Index},   {"NOIND", Directive::NoIndex},
      {"INCLU", Directive::Include}, {"WRAP", Directive::Wrap},     {"NOWRA", Directive::NoWrap},
  };
  p.directive = Directive::Unknown;
  for (const Entry& e : kTable)
    if (key == e.key) p.directive = e.d;
  return p;
}

bool Compiler::ReadNumber(const std::string& line, size_t& pos, const char* what, uint16_t& value) {
  pos = SkipBlanks(line, pos);
  const std::string word = ReadWord(line, pos);
  if (word.empty()) return Error(std::string(what) + " expected");
  uint32_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return Error("Invalid " + std::string(what) + " specified");
    v = v * 10 + uint32_t(c - '0');
    // Tested after each digit: "65536" fails at its last one, 6553 * 10 + 6. `value` is set only
    // on success.
    if (v > 0xFFFF) return Error("Invalid " + std::string(what) + " specified");
  }
  value = uint16_t(v);
  return true;
}

std::string Compiler::ReadTopicName(const std::string& line, size_t pos) {
  // A ";" or trailing blanks stay part of the name, unlike in ReadIncludeName.
  return line.substr(SkipBlanks(line, pos)).substr(0, 80);
}

std::string Compiler::ReadIncludeName(const std::string& line, size_t pos) {
  pos = SkipBlanks(line, pos);
  std::string name;
  while (pos < line.size() && line[pos] != ' ' && line[pos] != ';' && name.size() < 79) name += line[pos++];
  return name;
}

}  // namespace helpc
