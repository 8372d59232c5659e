// Copying the screen to the host clipboard: the text a person expects and
// the OSC 52 sequence that carries it.
#include <gtest/gtest.h>

#include "host/frontend/clipboard.h"
#include "host/frontend/screen_files.h"

namespace frontend {
namespace {

TEST(Clipboard, Base64FixedVectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64(in), out) << in;
}

TEST(Clipboard, CopiesTheTextWithoutTrailingBlanksAsOsc52) {
  Frame f(10, 4);
  const std::string row0 = "C:\\>dir";
  for (size_t i = 0; i < row0.size(); ++i) f.at(0, int(i)).ch = uint8_t(row0[i]);
  f.at(1, 2).ch = 0xB3;  // a box line: copied as its Unicode glyph
  EXPECT_EQ(TrimmedScreenText(f), "C:\\>dir\n  \xE2\x94\x82\n");
  EXPECT_EQ(ClipboardSequence("hi\n"), "\x1b]52;c;aGkK\x1b\\");
  EXPECT_EQ(TrimmedScreenText(Frame(10, 3)), "");
}

}  // namespace
}  // namespace frontend
