#include "helpc/source_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace helpc {

using pc::dosapi::DosError;

SourceReader::~SourceReader() {
  while (level_ >= 0) Close();
}

DosError SourceReader::Open(const std::string& name) {
  ++changes_;
  if (level_ >= int(files_.size()) - 1) return DosError::TooManyOpenFiles;
  pc::dosapi::Handle h;
  const DosError e = io_.Open(name, pc::dosapi::OpenMode::Read, h);
  if (e != DosError::None) return e;
  if (level_ >= 0 && end_ > pos_) {
    // The buffer passes to the new file: give the unread bytes back.
    uint32_t at;
    io_.Seek(files_[size_t(level_)].handle, -int32_t(end_ - pos_), pc::dosapi::SeekFrom::Current, at);
  }
  pos_ = end_ = 0;
  ++level_;
  files_[size_t(level_)] = File{h, name, 0, false};
  return DosError::None;
}

void SourceReader::Close() {
  if (level_ < 0) return;
  ++changes_;
  io_.Close(files_[size_t(level_)].handle);
  --level_;
  pos_ = end_ = 0;  // the including file refills from its moved-back position
}

bool SourceReader::Peek(uint8_t& c, bool& failed) {
  File& f = files_[size_t(level_)];
  if (f.at_end) return false;
  if (pos_ == end_) {
    uint16_t got = 0;
    if (io_.Read(f.handle, buffer_, got) != DosError::None) {
      failed = true;
      return false;
    }
    pos_ = 0;
    end_ = got;
    if (got == 0) {
      f.at_end = true;
      return false;
    }
  }
  c = buffer_[pos_];
  if (c == 0x1A) {
    f.at_end = true;
    return false;
  }
  return true;
}

namespace {
bool IsBreak(uint8_t c) { return c == '\r' || c == '\n' || c == 0x1A; }
}  // namespace

// Looks at eight bytes at a time for one below 20h (every line end is), then
// at that byte itself.
size_t SourceReader::FindBreak(size_t from) const {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  size_t i = from;
  while (i + 8 <= end_) {
    uint64_t w;
    std::memcpy(&w, buffer_.data() + i, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);  // low byte first
    // The lowest byte flagged is below 20h (a borrow only runs upwards).
    const uint64_t low = (w - kOnes * 0x20) & ~w & kHighs;
    if (low == 0) {
      i += 8;
      continue;
    }
    const size_t at = i + size_t(std::countr_zero(low) / 8);
    if (IsBreak(buffer_[at])) return at;
    i = at + 1;
  }
  for (; i < end_; ++i)
    if (IsBreak(buffer_[i])) return i;
  return end_;
}

LineResult SourceReader::ReadLine(std::string& line) {
  line.clear();
  if (level_ < 0) return LineResult::End;
  // A line that ends inside the buffer, its line end with it (a CR followed
  // by a byte there), is taken at once; the rest goes byte by byte below.
  File& f = files_[size_t(level_)];
  if (!f.at_end && pos_ < end_) {
    const size_t brk = FindBreak(pos_);
    if (brk + 1 < end_ && buffer_[brk] != 0x1A) {
      line.assign(reinterpret_cast<const char*>(buffer_.data() + pos_), std::min(kMaxLine, brk - pos_));
      pos_ = brk + 1;
      if (buffer_[brk] == '\r' && buffer_[pos_] == '\n') ++pos_;
      ++f.lines;
      return LineResult::Line;
    }
  }
  bool failed = false;
  uint8_t c;
  if (!Peek(c, failed)) return failed ? LineResult::Error : LineResult::End;
  for (;;) {
    if (!Peek(c, failed)) break;
    // Take the run of ordinary characters in the buffer at once.
    const size_t run = FindBreak(pos_);
    if (run > pos_) {
      const size_t room = kMaxLine - std::min(kMaxLine, line.size());
      line.append(reinterpret_cast<const char*>(buffer_.data() + pos_), std::min(room, run - pos_));
      pos_ = run;
      if (pos_ == end_) continue;
      c = buffer_[pos_];  // the break found, as Peek would give it
      if (c == 0x1A) {
        files_[size_t(level_)].at_end = true;
        break;
      }
    }
    ++pos_;
    if (c == '\n') break;
    if (c == '\r') {
      if (Peek(c, failed) && c == '\n') ++pos_;
      break;
    }
  }
  if (failed) return LineResult::Error;
  ++files_[size_t(level_)].lines;
  return LineResult::Line;
}

}  // namespace helpc
