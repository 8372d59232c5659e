// The help compiler's source files: the main file (level 0) and one included
// file (level 1), read as text lines through one shared 4096-byte buffer.
// When the included file is opened, the main file's buffered but unread bytes
// are given back by seeking its DOS file position back by their number; when
// the included file ends, the main file reads on from there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/dosapi/file_api.h"

namespace helpc {

inline constexpr size_t kReadBufferSize = 4096;
inline constexpr size_t kMaxLine = 255;

enum class LineResult : uint8_t { Line, End, Error };

class SourceReader {
 public:
  explicit SourceReader(pc::dosapi::FileApi& io) : io_(io) {}
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // Opens `name` as the next level (0, then 1); the buffer passes to it.
  pc::dosapi::DosError Open(const std::string& name);
  // Closes the innermost file; the buffer returns to the including file.
  void Close();
  // Reads the next line of the innermost file: CR LF, LF or CR end a line,
  // 1Ah ends the file, characters beyond 255 are dropped.
  LineResult ReadLine(std::string& line);

  int Level() const { return level_; }  // -1 when no file is open
  const std::string& Name() const { return files_[size_t(level_)].name; }
  uint32_t LineNumber() const { return files_[size_t(level_)].lines; }
  // Counts the opens and closes: Name() can have changed only when this has.
  uint32_t Changes() const { return changes_; }

 private:
  struct File {
    pc::dosapi::Handle handle = 0;
    std::string name;
    uint32_t lines = 0;
    bool at_end = false;
  };
  // Next byte of the innermost file without taking it; false at its end.
  bool Peek(uint8_t& c, bool& failed);
  // The first CR, LF or 1Ah in buffer_[from, end_), or end_.
  size_t FindBreak(size_t from) const;

  pc::dosapi::FileApi& io_;
  std::array<File, 2> files_;
  int level_ = -1;
  std::array<uint8_t, kReadBufferSize> buffer_{};
  size_t pos_ = 0, end_ = 0;
  uint32_t changes_ = 0;
};

}  // namespace helpc
