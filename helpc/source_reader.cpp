#include "helpc/source_reader.h"

#include <algorithm>

namespace helpc {

using pc::dosapi::DosError;

SourceReader::~SourceReader() {
  while (level_ >= 0) Close();
}

DosError SourceReader::Open(const std::string& name) {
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

LineResult SourceReader::ReadLine(std::string& line) {
  line.clear();
  if (level_ < 0) return LineResult::End;
  bool failed = false;
  uint8_t c;
  if (!Peek(c, failed)) return failed ? LineResult::Error : LineResult::End;
  for (;;) {
    if (!Peek(c, failed)) break;
    // Take the run of ordinary characters in the buffer at once.
    size_t run = pos_;
    while (run < end_ && buffer_[run] != '\r' && buffer_[run] != '\n' && buffer_[run] != 0x1A) ++run;
    if (run > pos_) {
      const size_t room = kMaxLine - std::min(kMaxLine, line.size());
      line.append(reinterpret_cast<const char*>(buffer_.data() + pos_), std::min(room, run - pos_));
      pos_ = run;
      continue;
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
