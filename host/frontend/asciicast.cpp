/*
 * Writes terminal output to a file as timed JSON lines: the constructor writes the header, and
 * each later write adds one event and flushes it, so finished lines are not left in the stream's
 * buffer.
 */
#include "host/frontend/asciicast.h"

#include <cstdio>
#include <ctime>

namespace frontend {

std::string JsonEscape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (const char c : bytes) {
    // Unsigned, because bytes of 80h and up could otherwise be negative and pass for control
    // codes, breaking UTF-8 text.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

CastRecorder::CastRecorder(const std::string& path, int width, int height)
    : out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) return;
  out_ << "{\"version\": 2, \"width\": " << width << ", \"height\": " << height
       << ", \"timestamp\": " << std::time(nullptr) << "}\n";
  out_.flush();
}

void CastRecorder::Output(std::string_view bytes) {
  if (!out_ || bytes.empty()) return;
  // The steady clock keeps event times from jumping when the wall clock is set.
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.6f", t);
  out_ << '[' << stamp << ", \"o\", \"" << JsonEscape(bytes) << "\"]\n";
  out_.flush();
}

}  // namespace frontend
