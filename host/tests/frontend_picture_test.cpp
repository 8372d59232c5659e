// Pictures of the screen: glyphs from the system's console fonts in the
// PC's colours, blinking and the cursor as they are at that moment, the PNG
// read back by the PNG library; and the asciicast recording's lines.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "host/frontend/asciicast.h"
#include "host/frontend/console_font.h"
#include "host/frontend/headless.h"
#include "host/frontend/screen_picture.h"
#include "host/tests/dospc_run_util.h"
#include "pc/program/exe_image.h"

namespace frontend {
namespace {

// Reads an 8-bit RGB PNG with the PNG library; empty on failure.
Picture ReadPng(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return p;
  p.width = int(image.width);
  p.height = int(image.height);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3)
    p.rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
  return p;
}

// Whether the picture's cell shows `ch`'s glyph in fg on bg.
::testing::AssertionResult CellShows(const Picture& p, const ConsoleFont& font, int row, int col,
                                     uint8_t ch, uint32_t fg, uint32_t bg) {
  for (int y = 0; y < font.height; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t want = (font.Row(ch, y) & (0x80 >> x)) ? fg : bg;
      const uint32_t got = p.at(col * 8 + x, row * font.height + y);
      if (got != want)
        return ::testing::AssertionFailure() << "cell " << row << "," << col << " pixel " << x << ","
                                             << y << ": " << std::hex << got << " not " << want;
    }
  return ::testing::AssertionSuccess();
}

TEST(ScreenPicture, TheSystemFontsHaveCodePage437Glyphs) {
  for (const int height : {16, 8}) {
    ConsoleFont font;
    std::string error;
    ASSERT_TRUE(LoadSystemFont(height, font, error)) << error;
    EXPECT_EQ(font.height, height);
    // 'A' has ink, the space has none, the box corner (C9h) differs from both.
    int ink_a = 0, ink_space = 0, ink_corner = 0;
    for (int y = 0; y < height; ++y) {
      ink_a += __builtin_popcount(font.Row('A', y));
      ink_space += __builtin_popcount(font.Row(' ', y));
      ink_corner += __builtin_popcount(font.Row(0xC9, y));
    }
    EXPECT_GT(ink_a, 8) << height;
    EXPECT_EQ(ink_space, 0) << height;
    EXPECT_GT(ink_corner, 4) << height;
  }
}

TEST(ScreenPicture, ColoursBlinkAndCursorAsTheAdapterShowsThem) {
  ConsoleFont font;
  std::string error;
  ASSERT_TRUE(LoadSystemFont(16, font, error)) << error;
  Frame f(4, 2);
  f.at(0, 0) = Cell{'A', 0x1E};  // yellow on blue
  f.at(0, 1) = Cell{'B', 0xCF};  // blinking bright white on red
  f.at(1, 3) = Cell{' ', 0x07};
  f.caret = {1, 3, CaretShape::Underline};
  f.style.blink = true;
  const Picture on = RenderFrame(f, font, {true, true});
  ASSERT_EQ(on.width, 32);
  ASSERT_EQ(on.height, 32);
  EXPECT_TRUE(CellShows(on, font, 0, 0, 'A', 0xFFFF55, 0x0000AA));
  EXPECT_TRUE(CellShows(on, font, 0, 1, 'B', 0xFFFFFF, 0xAA0000));
  EXPECT_EQ(on.at(3 * 8, 31), 0xAAAAAAu);  // the cursor's bottom line
  EXPECT_EQ(on.at(3 * 8, 20), 0x000000u);

  const Picture off = RenderFrame(f, font, {false, false});
  EXPECT_TRUE(CellShows(off, font, 0, 1, ' ', 0xFFFFFF, 0xAA0000));  // blinked away
  EXPECT_TRUE(CellShows(off, font, 0, 0, 'A', 0xFFFF55, 0x0000AA));
  EXPECT_EQ(off.at(3 * 8, 31), 0x000000u);

  f.style.blink = false;  // bit 7 is a bright background instead
  EXPECT_TRUE(CellShows(RenderFrame(f, font, {false, false}), font, 0, 1, 'B', 0xFFFFFF, 0xFF5555));
}

TEST(ScreenPicture, ThePngOfTheBootScreenDecodes) {
#ifndef DOSPC_WITH_SHELL
  GTEST_SKIP() << "this build has no command interpreter";
#endif
  dospc_test::TempDir dir;
  ASSERT_TRUE(pc::dos::WriteExecutable(dir / "COMMAND.COM", pc::dos::ExeSpec{"COMMAND", {}}));
  const auto png = dir / "boot.png", text = dir / "boot.txt";
  const auto r = dospc_test::RunDospc(std::string(DOSPC_BINARY) + " --headless --drive C=" +
                                          dospc_test::Quote(dir.path().string()) + " --png-out " +
                                          dospc_test::Quote(png.string()) + " --screen-out " +
                                          dospc_test::Quote(text.string()),
                                      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = ReadPng(png.string());
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 400);
  // The prompt's row, as the text file has it, in light grey on black.
  const std::string screen = dospc_test::Slurp(text);
  const size_t at = screen.find("C:\\>");
  ASSERT_NE(at, std::string::npos) << screen;
  const int row = int(std::count(screen.begin(), screen.begin() + long(at), '\n'));
  ConsoleFont font;
  std::string error;
  ASSERT_TRUE(LoadSystemFont(16, font, error)) << error;
  EXPECT_TRUE(CellShows(p, font, row, 0, 'C', 0xAAAAAA, 0x000000));
  EXPECT_TRUE(CellShows(p, font, row, 2, '\\', 0xAAAAAA, 0x000000));
  EXPECT_TRUE(CellShows(p, font, row, 3, '>', 0xAAAAAA, 0x000000));
}

TEST(Asciicast, HeaderAndOutputLines) {
  EXPECT_EQ(JsonEscape("a\"b\\c\x1b[0m\n\xE2\x94\x82"), "a\\\"b\\\\c\\u001b[0m\\n\xE2\x94\x82");
  dospc_test::TempDir dir;
  {
    CastRecorder cast((dir / "s.cast").string(), 80, 25);
    ASSERT_TRUE(cast.ok());
    cast.Output("\x1b[2Jhi");
  }
  std::istringstream lines(dospc_test::Slurp(dir / "s.cast"));
  std::string header, event, rest;
  std::getline(lines, header);
  std::getline(lines, event);
  EXPECT_EQ(header.rfind("{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": ", 0), 0u) << header;
  EXPECT_EQ(event.substr(0, 1), "[");
  EXPECT_NE(event.find(", \"o\", \"\\u001b[2Jhi\"]"), std::string::npos) << event;
  EXPECT_FALSE(std::getline(lines, rest));
}

}  // namespace
}  // namespace frontend
