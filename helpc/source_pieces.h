// Help sources held in memory for the passes in pieces: each file's bytes
// split into lines exactly as SourceReader reads them (CR LF, LF or CR end
// a line, 1Ah ends the file, characters beyond 255 are dropped), and the
// directives pass 2's pieces depend on, found by pass 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace helpc {

// An allocator that leaves new bytes as they are, so a buffer the size of a
// file is not written over once before the file is read into it.
template <typename T>
struct NoInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <typename U>
  NoInitAllocator(const NoInitAllocator<U>&) {}
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using SourceBytes = std::vector<uint8_t, NoInitAllocator<uint8_t>>;

struct SourceMark {
  enum class Kind : uint8_t { Topic, Wrap, NoWrap, Width, Include };
  Kind kind = Kind::Topic;
  uint32_t line = 0;    // index in the file's lines
  uint32_t offset = 0;  // where the line starts in the file's bytes
  uint16_t topic = 0;   // Topic: its number
  bool odd = false;     // an odd number of 05h in the file's text lines before this line
  std::string include;  // Include: the name as written
};

struct SourceFile {
  std::string name;  // as opened
  SourceBytes bytes;
  uint32_t lines = 0;
  std::vector<SourceMark> marks;
  bool odd = false;  // an odd number of 05h in all of its text lines
};

// A file's lines from line `line` (starting at byte `from`) up to byte
// `to`, in the order pass 2 reads them, and whether the file's text lines
// before `from` and before `to` hold an odd number of 05h.
struct SourceSpan {
  uint32_t file = 0, line = 0, from = 0, to = 0;
  bool odd_first = false, odd_last = false;
};

// Cuts `bytes` at its first 1Ah (the end of the file for the reader).
void CutAtEndMark(SourceBytes& bytes);
// Starts of about `pieces` byte ranges of `bytes`, each but the first
// starting just after a LF (so at the start of a line); the first is 0.
std::vector<size_t> PieceStarts(const SourceBytes& bytes, size_t piece_bytes);
// The next line that starts in bytes[pos, to), where `to` is the end of the
// bytes or just after a LF: its start and length (at most kMaxLine), and
// `pos` moves past its line end. False when no line starts there.
bool NextLine(const SourceBytes& bytes, size_t& pos, size_t to, size_t& start, size_t& length);

}  // namespace helpc
