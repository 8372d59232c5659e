/*
 * Turns a Frame's cells into text or hex digits, as strings that WriteTextFile can store.
 */
#include "host/frontend/screen_files.h"

#include <fstream>

#include "pc/text/cp437.h"

namespace frontend {

std::string ScreenText(const Frame& f) {
  std::string out;
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) pc::cp437::AppendUtf8(out, pc::cp437::ToUnicode(f.at(r, c).ch));
    out += '\n';
  }
  return out;
}

std::string TrimmedScreenText(const Frame& f) {
  std::string out;
  // A length in bytes of `out`, moved on only by rows with text: blank rows between texts stay,
  // those at the end are cut, and a blank screen gives an empty string.
  size_t kept = 0;  // up to the last row with text
  for (int r = 0; r < f.rows; ++r) {
    std::string line;
    for (int c = 0; c < f.cols; ++c) pc::cp437::AppendUtf8(line, pc::cp437::ToUnicode(f.at(r, c).ch));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
    if (!line.empty()) kept = out.size();
  }
  out.resize(kept);
  return out;
}

std::string AttributeText(const Frame& f) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size_t(f.rows * (f.cols * 2 + 1)));
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) {
      const uint8_t a = f.at(r, c).attr;
      // High four bits first: attribute 0x1F becomes "1F".
      out += kHex[a >> 4];
      out += kHex[a & 0x0F];
    }
    out += '\n';
  }
  return out;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(text.data(), std::streamsize(text.size()));
  // Flushed before the result is read, because a failed write may show only when the buffer is
  // emptied.
  return bool(f.flush());
}

}  // namespace frontend
