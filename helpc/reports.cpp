// Fatal messages, errors and warnings in source lines, and the progress
// line of the file being read.
#include <algorithm>
#include <cstdio>

#include "helpc/compiler.h"
#include "screen/paths.h"
#include "screen/strings.h"

namespace helpc {

namespace {

constexpr uint8_t kEsc = 0x1B;
const std::string kClearLine = "\r" + std::string(64, ' ') + "\r";

// v right-aligned in `width` columns (the progress line writes one every
// sixteen lines).
std::string Right(uint32_t v, int width) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::string r(size_t(std::max(width - n, 0)), ' ');
  while (n > 0) r += digits[--n];
  return r;
}

}  // namespace

bool Compiler::Fatal(const std::string& message) {
  if (worker_) {
    exit_code_ = 1;
    return false;
  }
  if (progress_open_) Out("\r\n");
  Report(message + "\r\n");
  progress_open_ = false;
  // DOS leaves the output as far as written; a host tool leaves nothing.
  if (io_.HostConventions()) {
    DropOutput();
  } else if (out_open_) {
    io_.Close(out_);
    out_open_ = false;
  }
  exit_code_ = 1;
  return false;
}

void Compiler::DropOutput() {
  if (worker_) {
    exit_code_ = 1;
    return;
  }
  if (out_open_) {
    io_.Discard(out_, OutName);
    out_open_ = false;
  }
  exit_code_ = 1;
}

bool Compiler::Error(const std::string& message) {
  if (worker_) {
    exit_code_ = 1;
    return false;
  }
  Report(LineStart() + "ERROR: " + message + "\r\nFile: " + line_file_ +
         "\r\nLine number: " + std::to_string(line_number_) + "\r\n" + line_ + "\r\n");
  progress_open_ = false;
  DropOutput();
  return false;
}

bool Compiler::Warning(const std::string& message) {
  if (QuietWrap) return true;
  if (worker_) {
    worker_warned_ = true;
    return false;
  }
  Report(LineStart() + "WARNING: " + message + "\r\nFile: " + line_file_ +
         "\r\nLine number: " + std::to_string(line_number_) + "\r\n" + line_ + "\r\n");
  progress_open_ = false;
  if (++warnings_ % 8 != 0) return true;
  Report("Press any key to continue, <Esc> to quit");
  // One key, no Enter. No keyboard to wait for (input at its end, or a host
  // tool whose input is not a terminal) lets the run go on.
  const std::optional<uint8_t> key = io_.ReadConsoleKey();
  if (key && *key == kEsc) {
    Report("\r\n");
    DropOutput();
    return false;
  }
  // The question is cleared away where it can be; elsewhere its line ends.
  Report(io_.RedrawsInPlace() ? kClearLine : "\r\n");
  return true;
}

// Where output cannot be redrawn in place (a host tool writing into a pipe or
// a file), what would be drawn over goes (notes, line clearing, the running
// count) and a file's progress line is written once, when the file ends.
void Compiler::InPlace(const std::string& text) {
  if (io_.RedrawsInPlace()) Out(text);
}

// A report starts over the progress line where one is drawn.
std::string Compiler::LineStart() { return io_.RedrawsInPlace() ? "\r" : ""; }

std::string Compiler::ProgressLine(const std::string& name, uint32_t line) {
  return screen::PadRightBlanks(std::string(FilePart(name)), 13) + Right(line, 5);
}

std::string Compiler::ShowText(const std::string& name, uint32_t line) const {
  return io_.RedrawsInPlace() ? kClearLine + ProgressLine(name, line) : std::string();
}

std::string Compiler::UpdateText(uint32_t line) const {
  return io_.RedrawsInPlace() ? "\b\b\b\b\b" + Right(line, 5) : std::string();
}

std::string Compiler::EndText(const std::string& name, uint32_t line) const {
  return (io_.RedrawsInPlace() ? UpdateText(line) : ProgressLine(name, line)) + "\r\n";
}

void Compiler::ShowProgress() {
  if (!io_.RedrawsInPlace()) return;
  Out(ShowText(source_.Name(), source_.LineNumber()));
  progress_open_ = true;
}

void Compiler::UpdateProgress() { InPlace(UpdateText(source_.LineNumber())); }

void Compiler::EndProgress() {
  Out(EndText(source_.Name(), source_.LineNumber()));
  progress_open_ = false;
}

void Compiler::Summary() {
  auto line = [this](uint32_t v, const std::string& text) { Out(Right(v, 6) + text + "\r\n"); };
  const uint32_t slots = Header.TopicSlots;
  line(slots, " topic slots used");
  line(Header.IndexedTopics, " indexed topics");
  line(Header.LargestTopic, " bytes in largest topic (topic " + std::to_string(largest_topic_) + ")");
  line(most_refs_, " most cross-refs in a topic (topic " + std::to_string(most_refs_topic_) + ")");
  line(2 * slots, " bytes in sorted topic map");
  line(6 * slots, " bytes in help index");
  line(uint32_t(Header.NameSize) * slots, " bytes in topic name table");
  line(total_chars_, " uncompressed help bytes");
  line(total_bytes_, " compressed help bytes");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6.2f", total_chars_ ? double(total_bytes_) / total_chars_ : 0.0);
  Out(std::string(buf) + " compression factor\r\n");
}

}  // namespace helpc
