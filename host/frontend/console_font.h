// Character glyphs for pictures of the screen, from the console fonts the
// host system has (PC Screen Font files, version 1 or 2, gzip-compressed or
// not), read when a picture is made. A font with a Unicode table is put in
// code page 437 order through it; one without is taken as being in that
// order already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

struct ConsoleFont {
  int width = 8;   // pixels; one byte per glyph row
  int height = 0;
  std::vector<uint8_t> glyphs;  // 256 glyphs in code page 437 order, `height` bytes each
  // Row `y` of the glyph of code page 437 character `ch` (bit 7 leftmost).
  uint8_t Row(uint8_t ch, int y) const { return glyphs[size_t(ch) * size_t(height) + size_t(y)]; }
};

// Where the system's console fonts live, and the two used: 8x16 and 8x8.
inline constexpr char kConsoleFontFolder[] = "/usr/share/consolefonts";
inline constexpr char kFont8x16[] = "default8x16.psf.gz";
inline constexpr char kFont8x8[] = "LatArCyrHeb-08.psf.gz";

// Reads a font file; false with `error` when it cannot be read or is no
// 8-pixel-wide font.
bool LoadConsoleFont(const std::string& path, ConsoleFont& out, std::string& error);
// The font for characters `height` pixels high (8 or 16) from the folder.
bool LoadSystemFont(int height, ConsoleFont& out, std::string& error,
                    const std::string& folder = kConsoleFontFolder);

}  // namespace frontend
