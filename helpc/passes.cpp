// Reading the source files in both passes, and the directives.
#include <cstring>

#include "helpc/compiler.h"

namespace helpc {

// The error names the cut name, the one actually looked up, which may differ from what the source
// line said.
bool Compiler::OpenSource(const std::string& name) {
  const std::string cut = SourceName(name);
  if (source_.Open(cut) != pc::dosapi::DosError::None) return Fatal(cut + " not found");
  ShowProgress();
  return true;
}

// Reads one source file to its end. An INCLUDE comes back here through Include, so the nested file
// is read whole before the including file's next line. `line` belongs to one level but line_ is
// shared: after a nested run it holds a line of the other file, so nothing may use line_ or `p`
// once Include returns.
bool Compiler::RunPass(int pass) {
  std::string line;
  for (;;) {
    const LineResult r = source_.ReadLine(line);
    if (r == LineResult::End) break;
    if (r == LineResult::Error) {
      line_file_ = source_.Name();
      line_file_changes_ = source_.Changes();
      line_number_ = source_.LineNumber() + 1;
      // Emptied so that the report does not show the previous line as the failing one.
      line_.clear();
      return Error("Error reading from " + InName);
    }
    line_.swap(line);  // the line read stays for reports; `line` gets the next one
    if (source_.Changes() != line_file_changes_) {
      line_file_ = source_.Name();
      line_file_changes_ = source_.Changes();
    }
    line_number_ = source_.LineNumber();
    // Counting in pass 2 alone counts each line once; comment lines and those of included files
    // count too.
    if (pass == 2) ++lines_read_;
    if (line_number_ % 16 == 0) UpdateProgress();
    const ParsedLine p = Parse(line_);
    if (p.comment) continue;
    if (!(pass == 1 ? Pass1Line(p) : Pass2Line(p))) return false;
  }
  EndProgress();
  source_.Close();
  if (source_.Level() >= 0) ShowProgress();  // back in the including file
  return true;
}

bool Compiler::Include(int pass, const std::string& name) {
  // The main source is level 0, so it may include a file, but an included file may not include
  // another.
  if (source_.Level() >= 1) return Fatal("Too many nested files");
  return OpenSource(IncludePath(source_.Name(), name)) && RunPass(pass);
}

// On the host a relative name is read from the including file's folder.
std::string Compiler::IncludePath(const std::string& from, const std::string& name) const {
  if (!Host() || name.empty() || name[0] == '/' || name[0] == '\\') return name;
  // Keeps the folder with its separator: "docs/main.txt" and "a.txt" give "docs/a.txt".
  return from.substr(0, from.size() - FilePart(from).size()) + name;
}

// Gathers only what must be known before coding: slots, name size and character counts. Slots
// follow the highest number, so topics 1 and 9 alone make 9. Other directives pass silently here;
// pass 2 judges them.
bool Compiler::Pass1Line(const ParsedLine& p) {
  size_t pos = p.args;
  switch (p.directive) {
    case Directive::None: {
      const uint8_t* c = reinterpret_cast<const uint8_t*>(line_.data());
      CountText(c, c + line_.size());
      return true;
    }
    case Directive::Topic: {
      uint16_t n = 0;
      if (!ReadNumber(line_, pos, "Topic number", n)) return false;
      if (n == 0) return Error("Invalid Topic number specified");
      if (n > Header.TopicSlots) Header.TopicSlots = n;
      const std::string name = ReadTopicName(line_, pos);
      // One more for the length byte: a longest name of 5 characters gives 6, and no names at all
      // leave 0.
      if (!name.empty() && name.size() + 1 > Header.NameSize) Header.NameSize = uint8_t(name.size() + 1);
      return true;
    }
    case Directive::Include:
      return Include(1, ReadIncludeName(line_, pos));
    default:
      return true;
  }
}

// Every character of a text line counts but those of a cross-reference's
// topic number (from after the 04h up to its 05h), and its line end.
void Compiler::CountText(const uint8_t* c, const uint8_t* const end) {
  while (c < end) {
    const void* ref = std::memchr(c, kCrossRef, size_t(end - c));
    const uint8_t* stop = ref ? static_cast<const uint8_t*>(ref) + 1 : end;
    // Four tables keep a run of equal characters from updating one counter back to back; a
    // character's count is the sum over all four.
    for (; stop - c >= 4; c += 4) {
      ++counts_[0][c[0]];
      ++counts_[1][c[1]];
      ++counts_[2][c[2]];
      ++counts_[3][c[3]];
    }
    for (; c < stop; ++c) ++counts_[0][*c];
    if (!ref) break;
    const void* close = std::memchr(c, kCrossRefText, size_t(end - c));
    // Resumes on the 05h itself, so it is counted; without one the rest of the line is left out.
    c = close ? static_cast<const uint8_t*>(close) : end;
  }
  ++counts_[0][kLineEnd];
}

bool Compiler::Pass2Line(const ParsedLine& p) {
  size_t pos = p.args;
  switch (p.directive) {
    case Directive::None:
      return TextLine();
    case Directive::Topic: {
      // Must come first: EndTopic moves next_offset_ past the previous text, and that becomes this
      // topic's TextOffset.
      if (open_topic_ != 0 && !EndTopic()) return false;
      uint16_t n = 0;
      if (!ReadNumber(line_, pos, "Topic number", n)) return false;
      if (n == 0 || n > Header.TopicSlots) return Error("Invalid Topic number specified");
      TopicEntry& e = Index[n - 1];
      if (e.Used()) return Error("Duplicate help topic number");
      e.TextOffset = next_offset_;
      // Clipping keeps the length byte and characters inside the entry; with NameSize 0 the name
      // becomes empty and Names is not touched.
      const std::string name = ReadTopicName(line_, pos).substr(0, Header.NameSize ? Header.NameSize - 1 : 0);
      if (!name.empty()) {
        uint8_t* entry = &Names[size_t(n - 1) * Header.NameSize];
        entry[0] = uint8_t(name.size());
        std::copy(name.begin(), name.end(), entry + 1);
      }
      open_topic_ = n;
      topic_seen_ = true;
      return true;
    }
    case Directive::Line:
      return EndOutputLine();
    case Directive::Page:
      if (!CodeChar(kPageBreak)) return false;
      Column = 0;
      return true;
    case Directive::Width: {
      if (topic_seen_) return Error("WIDTH statement must precede first help topic");
      uint16_t w = 0;
      if (!ReadNumber(line_, pos, "Width", w)) return false;
      // The wrap width is Width - 4 in one byte: narrower or wider windows
      // would wrap around it.
      if (w < 5 || w > 255) return Error("Invalid Width specified");
      Header.Width = uint8_t(w);
      WrapWidth = Header.Width - 4;
      return true;
    }
    case Directive::Index: {
      if (open_topic_ == 0) return Error("INDEX statement must follow TOPIC statement");
      uint16_t k = 0;
      if (!ReadNumber(line_, pos, "Index number", k)) return false;
      // A later INDEX or NOINDEX in the same topic replaces this key.
      IndexKeys[open_topic_ - 1] = k;
      return true;
    }
    case Directive::NoIndex:
      if (open_topic_ == 0) return Error("NOINDEX statement must follow TOPIC statement");
      IndexKeys[open_topic_ - 1] = kNoIndexKey;
      return true;
    case Directive::Include:
      // Nothing is saved around the nested file: its wrap mode, column and open topic carry on
      // into the including file.
      return Include(2, ReadIncludeName(line_, pos));
    case Directive::Wrap:
      Wrapping = true;
      return true;
    case Directive::NoWrap:
      // Writes no line end, so text left unfinished by wrapping is continued by the next text
      // line.
      Wrapping = false;
      return true;
    case Directive::Unknown:
      return Error("Unrecognized directive");
  }
  return true;
}

}  // namespace helpc
