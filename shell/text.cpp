// TYPE and MORE: text files to standard output, MORE a screenful at a time.
#include <algorithm>
#include <cstdint>

#include "shell/interpreter.h"
#include "shell/paths.h"

namespace shell {

namespace {
constexpr uint8_t kEof = 0x1A, kCtrlC = 0x03;
constexpr int kColumns = 80;
}  // namespace

// TYPE name...: each file up to its end-of-file mark; a pattern stands for
// the files it matches. With several files each one's name goes to the
// error output first, so redirected output holds only the text.
void Interpreter::Type(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  if (w.empty()) {
    SayLine("Required parameter missing");
    return;
  }
  std::vector<std::string> files;
  for (const std::string& name : w) {
    if (!HasWildcards(name)) {
      files.push_back(name);
      continue;
    }
    DirEntry e;
    const size_t before = files.size();
    for (uint8_t err = dos_.FindFirst(name, 0, e); Dos::Ok(err); err = dos_.FindNext(e))
      files.push_back(DirectoryOf(name) + e.name);
    if (files.size() == before) SayLine("File not found - " + name);
  }
  for (const std::string& name : files) {
    uint16_t handle = 0;
    if (const uint8_t err = OpenFile(name, 0, handle); !Dos::Ok(err)) {
      CannotOpen(err, name);
      continue;
    }
    if (files.size() > 1) dos_.WriteError("\r\n" + Upper(name) + "\r\n\r\n");
    // The file ends where it ended when it was opened: typed onto its own
    // end (TYPE A >> A), it would otherwise be read without end.
    uint32_t left = dos_.BytesLeft(handle).value_or(UINT32_MAX);
    bool at_end = false;
    while (!at_end && left > 0) {
      std::vector<uint8_t> chunk;
      if (!Dos::Ok(dos_.Read(handle, chunk, uint16_t(std::min<uint32_t>(left, 4096)))) || chunk.empty()) break;
      left -= uint32_t(chunk.size());
      std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      if (const size_t eof = text.find(char(kEof)); eof != std::string_view::npos) {
        text = text.substr(0, eof);
        at_end = true;
      }
      // A line at a time, so Ctrl-C stops a long file soon.
      while (!text.empty()) {
        const size_t nl = text.find('\n');
        const size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
        Say(text.substr(0, n));
        dos_.CheckBreak();
        text.remove_prefix(n);
      }
    }
    CloseFile(handle);
  }
}

void Interpreter::MoreText(std::string_view text, int& lines_shown) {
  const int page = ScreenRows() - 1;
  int column = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    bool line_done = false;
    if (c == '\n') {
      line_done = true;
    } else if (c != '\r') {
      if (++column >= kColumns) line_done = true;  // a long line takes two rows
    }
    if (!line_done) continue;
    column = 0;
    if (++lines_shown < page) continue;
    Say(text.substr(start, i + 1 - start));
    if (c != '\n') Say("\r\n");
    start = i + 1;
    Say("-- More --");
    const uint8_t key = dos_.ReadConsoleKey();
    if (key == kCtrlC) {
      SayLine("^C");
      CancelLine();
    }
    if (key == 0) dos_.ReadConsoleKey();  // the second byte of an extended key
    Say("\r          \r");
    lines_shown = 0;
  }
  Say(text.substr(start));
}

// MORE [file]: standard input (or the file), a screenful at a time.
void Interpreter::More(const std::string& tail) {
  const std::vector<std::string> w = Words(tail);
  uint16_t in = 0;
  if (!w.empty()) {
    if (const uint8_t err = OpenFile(w[0], 0, in); !Dos::Ok(err)) {
      CannotOpen(err, w[0]);
      return;
    }
  }
  // Into a file or a pipe the text goes unchanged; only the screen pauses.
  const bool paging = dos_.IsDevice(1);
  // A file, as TYPE reads it, up to the end it had at the start.
  uint32_t left = dos_.BytesLeft(in).value_or(UINT32_MAX);
  int lines = 0;
  while (left > 0) {
    std::vector<uint8_t> chunk;
    if (!Dos::Ok(dos_.Read(in, chunk, uint16_t(std::min<uint32_t>(left, 4096)))) || chunk.empty()) break;
    left -= uint32_t(chunk.size());
    std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    const size_t eof = text.find(char(kEof));
    if (paging) MoreText(text.substr(0, eof), lines);
    else Say(text.substr(0, eof));
    dos_.CheckBreak();
    if (eof != std::string_view::npos) break;
  }
  if (in != 0) CloseFile(in);
}

}  // namespace shell
