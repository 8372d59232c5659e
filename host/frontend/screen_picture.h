// A picture of the text screen as the adapter shows it: each cell's glyph
// in its foreground colour on its background, the 16 colours of the PC
// (monochrome attributes as greys: off, normal, bright, reverse and
// underline), blinking characters and the cursor as they are at the moment
// the picture is taken, and a PNG file of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frontend/console_font.h"
#include "host/frontend/frame.h"

namespace frontend {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// Where the adapter's blinking is at `virtual_ms`: characters blink at
// about 1.9 Hz, the cursor twice as fast.
struct BlinkPhase {
  bool characters_on = true;
  bool cursor_on = true;
};
BlinkPhase BlinkAt(double virtual_ms);

Picture RenderFrame(const Frame& f, const ConsoleFont& font, BlinkPhase phase);

// The picture as an 8-bit RGB PNG (zlib's deflate); false when the file
// cannot be written.
bool WritePng(const std::string& path, const Picture& p);

}  // namespace frontend
