/*
 * Loads a console font file and rearranges its glyphs into code page 437 order. The whole file is
 * read into memory, its header is checked against the real size, the optional Unicode table is
 * turned into a map from character to glyph, and 256 glyphs are then copied out.
 */
#include "host/frontend/console_font.h"

#include <zlib.h>

#include <map>

#include "pc/text/cp437.h"

namespace frontend {

namespace {

constexpr size_t kMaxFontBytes = 4 << 20;

bool ReadAll(const std::string& path, std::string& out) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are too
  if (!f) return false;
  char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0 && out.size() < kMaxFontBytes) out.append(buf, size_t(n));
  // Zero means the end was reached. A negative count is a read error and a positive one means the
  // size limit stopped the loop; both fail, so a small compressed file cannot unpack without
  // bound.
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Decodes one UTF-8 character of a PSF2 table at `at`; 0 on a bad byte.
char32_t Utf8At(const std::string& s, size_t& at) {
  const uint8_t b = uint8_t(s[at++]);
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
  for (; more > 0 && at < s.size(); --more) c = c << 6 | (uint8_t(s[at++]) & 0x3F);
  return c;
}

}  // namespace

// The output font is first written after the last check, so a failed load leaves it as it was.
bool LoadConsoleFont(const std::string& path, ConsoleFont& out, std::string& error) {
  std::string s;
  if (!ReadAll(path, s)) {
    error = "cannot read the font " + path;
    return false;
  }
  size_t glyph_count = 0, glyph_bytes = 0, header = 0;
  int width = 8, height = 0;
  bool has_table = false, psf2 = false;
  if (s.size() >= 4 && uint8_t(s[0]) == 0x36 && uint8_t(s[1]) == 0x04) {  // PSF1
    const uint8_t mode = uint8_t(s[2]);
    glyph_count = (mode & 0x01) ? 512 : 256;
    has_table = (mode & 0x06) != 0;
    height = uint8_t(s[3]);
    glyph_bytes = size_t(height);
    header = 4;
  } else if (s.size() >= 32 && Le32(s, 0) == 0x864AB572) {  // PSF2
    psf2 = true;
    header = Le32(s, 8);
    has_table = (Le32(s, 12) & 1) != 0;
    glyph_count = Le32(s, 16);
    glyph_bytes = Le32(s, 20);
    height = int(Le32(s, 24));
    width = int(Le32(s, 28));
  } else {
    error = path + " is not a console font";
    return false;
  }
  // One byte per row is why a glyph's bytes must equal its height. The count and height limits are
  // tested before the product, which is thus at most 4096 * 32 = 131072. At least 256 glyphs are
  // needed because a font without a table is indexed directly by character code.
  if (width != 8 || height < 1 || height > 32 || glyph_bytes != size_t(height) || glyph_count < 256 ||
      glyph_count > 4096 || header + glyph_count * glyph_bytes > s.size()) {
    error = path + " is not an 8-pixel-wide console font";
    return false;
  }
  // Which glyph each Unicode character has, from the table after the glyphs.
  std::map<char32_t, size_t> glyph_of;
  if (has_table) {
    size_t at = header + glyph_count * glyph_bytes;
    // The table holds one list per glyph, in glyph order, ended by FFh in version 2 or FFFFh in
    // version 1. What follows FEh or FFFEh in a list is sequences of several characters, which are
    // skipped because a code page character is looked up as a single one.
    for (size_t g = 0; g < glyph_count && at < s.size(); ++g) {
      bool in_sequence = false;
      while (at < s.size()) {
        if (psf2) {
          const uint8_t b = uint8_t(s[at]);
          if (b == 0xFF) { ++at; break; }
          if (b == 0xFE) { ++at; in_sequence = true; continue; }
          const char32_t c = Utf8At(s, at);
          if (!in_sequence) glyph_of.emplace(c, g);
        } else {
          if (at + 1 >= s.size()) { at = s.size(); break; }
          const uint16_t c = uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
          at += 2;
          if (c == 0xFFFF) break;
          if (c == 0xFFFE) { in_sequence = true; continue; }
          // When several glyphs claim a character, emplace keeps the first.
          if (!in_sequence) glyph_of.emplace(char32_t(c), g);
        }
      }
    }
  }
  out.width = 8;
  out.height = height;
  out.glyphs.assign(256 * glyph_bytes, 0);
  for (int ch = 0; ch < 256; ++ch) {
    // Without a table the character code is the glyph number, so glyphs from 256 up go unused.
    size_t g = size_t(ch);
    if (has_table) {
      const auto it = glyph_of.find(pc::cp437::ToUnicode(uint8_t(ch)));
      if (it == glyph_of.end()) continue;  // no glyph: a blank cell
      g = it->second;
    }
    s.copy(reinterpret_cast<char*>(&out.glyphs[size_t(ch) * glyph_bytes]), glyph_bytes,
           header + g * glyph_bytes);
  }
  return true;
}

bool LoadSystemFont(int height, ConsoleFont& out, std::string& error, const std::string& folder) {
  const std::string name = height <= 8 ? kFont8x8 : kFont8x16;
  return LoadConsoleFont(folder + "/" + name, out, error);
}

}  // namespace frontend
