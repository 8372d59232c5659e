// A recording of what dospc sends to the terminal, as an asciicast v2 file:
// a JSON header line (width, height, start time), then one JSON array per
// write: seconds since the start, "o", and the bytes as a JSON string.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>

namespace frontend {

// The bytes as a JSON string's contents (UTF-8 kept, control codes escaped).
std::string JsonEscape(std::string_view bytes);

class CastRecorder {
 public:
  // Opens `path` and writes the header; ok() says whether that worked.
  CastRecorder(const std::string& path, int width, int height);
  bool ok() const { return bool(out_); }
  void Output(std::string_view bytes);

 private:
  std::ofstream out_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace frontend
