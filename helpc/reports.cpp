// Fatal messages, errors and warnings in source lines, and the progress
// line of the file being read.
#include <cstdio>

#include "helpc/compiler.h"
#include "screen/paths.h"
#include "screen/strings.h"

namespace helpc {

namespace {

constexpr uint8_t kEsc = 0x1B;
const std::string kClearLine = "\r" + std::string(64, ' ') + "\r";

std::string Right(uint32_t v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*u", width, unsigned(v));
  return buf;
}

}  // namespace

bool Compiler::Fatal(const std::string& message) {
  Out((progress_open_ ? "\r\n" : "") + message + "\r\n");
  progress_open_ = false;
  if (out_open_) io_.Close(out_);  // left as far as written
  out_open_ = false;
  exit_code_ = 1;
  return false;
}

void Compiler::DropOutput() {
  if (out_open_) {
    io_.Close(out_);
    out_open_ = false;
    io_.Delete(OutName);
  }
  exit_code_ = 1;
}

bool Compiler::Error(const std::string& message) {
  Out("\rERROR: " + message + "\r\nFile: " + line_file_ + "\r\nLine number: " + std::to_string(line_number_) +
      "\r\n" + line_ + "\r\n");
  progress_open_ = false;
  DropOutput();
  return false;
}

bool Compiler::Warning(const std::string& message) {
  if (QuietWrap) return true;
  Out("\rWARNING: " + message + "\r\nFile: " + line_file_ + "\r\nLine number: " + std::to_string(line_number_) +
      "\r\n" + line_ + "\r\n");
  progress_open_ = false;
  if (++warnings_ % 8 != 0) return true;
  Out("Press any key to continue, <Esc> to quit");
  // A key that cannot be read (input at its end) lets the run go on.
  const std::optional<uint8_t> key = io_.ReadKey();
  if (key && *key == kEsc) {
    Out("\r\n");
    DropOutput();
    return false;
  }
  Out(kClearLine);
  return true;
}

void Compiler::ShowProgress() {
  Out(kClearLine + screen::PadRightBlanks(screen::FileNamePart(source_.Name()), 13) +
      Right(source_.LineNumber(), 5));
  progress_open_ = true;
}

void Compiler::UpdateProgress() { Out("\b\b\b\b\b" + Right(source_.LineNumber(), 5)); }

void Compiler::EndProgress() {
  UpdateProgress();
  Out("\r\n");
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
