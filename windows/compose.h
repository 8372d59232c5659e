// The compose buffer: a rectangle of the physical screen copied into PC
// memory, on which a move, resize or raise builds the new picture before it
// reaches the screen in one pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "windows/library.h"

namespace windows {

struct ComposeBuffer {
  uint8_t left = 0, right = 0, top = 0, bottom = 0;
  uint16_t row_bytes = 0;
  uint16_t size = 0;
  pc::FarPtr cells{};
};

enum class Exchange : uint8_t { In, Out };  // In: saved rectangle to buffer

class Composer {
 public:
  explicit Composer(WindowLibrary& lib) : lib_(lib) {}
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;
  // Releases the cells of a buffer that was opened but not flushed.
  ~Composer();

  // Allocates the cells and copies the rectangle from the screen.
  bool Open(int left, int top, int right, int bottom);
  // Copies every row back to the screen and releases the cells.
  void Flush();

  const ComposeBuffer& buffer() const { return b_; }
  // The cell of screen column x, row y.
  pc::FarPtr At(int x, int y) const {
    return b_.cells.Plus((y - b_.top) * b_.row_bytes + (x - b_.left) * 2);
  }

  // Copies cells between a saved rectangle of exactly this size and the buffer.
  void Swap(int left, int top, int right, int bottom, pc::FarPtr saved, Exchange dir);
  // The same for a shadow area of the window rectangle given.
  void SwapShadow(int left, int top, int right, int bottom, uint8_t depth, pc::FarPtr shade,
                  Exchange dir);
  void Fill(int left, int top, int right, int bottom, bool attr_only, uint8_t c, VideoAttr attr);
  void DrawShadow(const TextWindow& w, int left, int top, int right, int bottom);
  void Text(std::string_view s, int row, int column, VideoAttr attr);
  // DrawFrame's picture with the screen unit's current FrameChars.
  void Frame(int left, int top, int right, int bottom, VideoAttr frame_attr, VideoAttr title_attr,
             std::string_view title);
  // Puts a window back onto what lies beneath it (saving that first).
  void Lay(TextWindow& w);

 private:
  void RowCopy(pc::FarPtr from, pc::FarPtr to, int cells);

  WindowLibrary& lib_;
  ComposeBuffer b_;
};

}  // namespace windows
