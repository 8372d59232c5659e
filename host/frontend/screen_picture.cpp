/*
 * Paints a text frame into RGB pixels and packs such a picture into a PNG. RenderFrame asks LookOf
 * for a cell's colours, draws the font's rows with them and then lays the cursor on top, so the
 * cursor covers the glyph. BlinkAt supplies the phase that decides whether blinking characters and
 * the cursor are drawn. WritePng builds the file in memory before it opens the path, so a failed
 * compression leaves an existing file untouched.
 */
#include "host/frontend/screen_picture.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <fstream>

namespace frontend {

namespace {

constexpr std::array<uint32_t, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr uint32_t kMonoOff = 0x000000, kMonoNormal = 0xAAAAAA, kMonoBright = 0xFFFFFF;
constexpr double kCharBlinkMs = 1000.0 * 32 / 60;  // a whole on-off cycle: 32 frames at 60 Hz
constexpr double kCursorBlinkMs = kCharBlinkMs / 2;

struct Look {
  uint32_t fg, bg;
  bool underline = false;
  bool blinks = false;
};

Look LookOf(uint8_t attr, const TextStyle& style) {
  const bool bit7 = attr & 0x80;
  if (style.mono) {
    Look l{kMonoNormal, kMonoOff};
    // The mask 0x77 leaves out bit 3 (intensity) and bit 7, so 0x08 and 0x80 are as dark as 0x00,
    // and 0x78 is reversed like 0x70. Other values are normal or bright on black: 0x09 gives
    // bright, underlined text.
    if ((attr & 0x77) == 0x00) {
      l.fg = kMonoOff;
    } else if ((attr & 0x77) == 0x70) {
      l = {kMonoOff, bit7 && !style.blink ? kMonoBright : kMonoNormal};
    } else {
      l.fg = (attr & 0x08) ? kMonoBright : kMonoNormal;
      l.underline = (attr & 0x07) == 0x01;
    }
    l.blinks = bit7 && style.blink;
    return l;
  }
  // Bit 7 means either blinking or a bright background, as style.blink says. Attribute 0x9E gives
  // colour 14 on 1, blinking, when it is set, and a steady 14 on 9 when it is not.
  Look l{kPcRgb[attr & 0x0F], kPcRgb[style.blink ? (attr >> 4) & 0x07 : attr >> 4]};
  l.blinks = bit7 && style.blink;
  return l;
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, uint32_t(data.size()));
  // The CRC covers the type and the data but not the length, so those two are joined first.
  const std::string body = std::string(type, 4) + data;
  png += body;
  Put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

BlinkPhase BlinkAt(double virtual_ms) {
  // At 300 ms the characters are off, as 300 is past half of their 533.3 ms cycle, while the
  // cursor is 33.3 ms into its second cycle and on.
  return {std::fmod(virtual_ms, kCharBlinkMs) < kCharBlinkMs / 2,
          std::fmod(virtual_ms, kCursorBlinkMs) < kCursorBlinkMs / 2};
}

Picture RenderFrame(const Frame& f, const ConsoleFont& font, BlinkPhase phase) {
  Picture p;
  const int cw = font.width, ch = font.height;
  p.width = f.cols * cw;
  p.height = f.rows * ch;
  p.rgb.assign(size_t(p.width) * size_t(p.height), 0);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const Cell cell = f.at(r, c);
      const Look l = LookOf(cell.attr, f.style);
      const bool shown = !l.blinks || phase.characters_on;
      for (int y = 0; y < ch; ++y) {
        // A blinked-out cell has no bits set: its background is still painted, and its underline
        // goes too.
        uint8_t bits = shown ? font.Row(cell.ch, y) : 0;
        if (shown && l.underline && y == ch - 1) bits = 0xFF;
        for (int x = 0; x < cw; ++x)
          p.rgb[size_t(r * ch + y) * size_t(p.width) + size_t(c * cw + x)] =
              (bits & (0x80 >> x)) ? l.fg : l.bg;
      }
    }
  // The cursor: scan lines from the bottom of its cell, in the cell's colour.
  const Caret& k = f.caret;
  if (k.shape != CaretShape::Hidden && phase.cursor_on && k.row >= 0 && k.row < f.rows && k.col >= 0 &&
      k.col < f.cols) {
    // A 16-line cell gets 16, 8 or 2 lines; the max keeps one line in cells lower than 8.
    const int lines = k.shape == CaretShape::Block ? ch : k.shape == CaretShape::Half ? ch / 2 : std::max(1, ch / 8);
    const uint32_t color = LookOf(f.at(k.row, k.col).attr, f.style).fg;
    for (int y = ch - lines; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        p.rgb[size_t(k.row * ch + y) * size_t(p.width) + size_t(k.col * cw + x)] = color;
  }
  return p;
}

bool WritePng(const std::string& path, const Picture& p) {
  std::string raw;
  raw.reserve(size_t(p.height) * (1 + size_t(p.width) * 3));
  for (int y = 0; y < p.height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.at(x, y);
      raw += char(v >> 16);
      raw += char((v >> 8) & 0xFF);
      raw += char(v & 0xFF);
    }
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, uint32_t(p.width));
  Put32(ihdr, uint32_t(p.height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter method, no interlace
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(png.data(), std::streamsize(png.size()));
  return bool(out.flush());
}

}  // namespace frontend
