// Key names, the text forms of keystrokes, their widths, and the keystroke
// that types a character.
#include <gtest/gtest.h>

#include <cstdio>

#include "macro/key_text.h"

namespace macro {
namespace {

// KeyCode prints as four hex digits, scan code first, so b needs five bytes with the terminator.
std::string Hex(KeyCode k) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", k);
  return b;
}

// Cases that share a low byte show where the scan code decides: 0Ah is <^Enter> with scan code 1Ch
// but <^J> with 24h. With a low byte of 00h the name comes from the scan code alone, as 3B00h
// gives <F1>.
TEST(KeyTextTest, EveryForm) {
  struct Case {
    KeyCode key;
    const char* text;
    bool special;
  };
  const Case cases[] = {
      {0x3B00, "<F1>", true},      {0x48E0, "<Up>", true},        {0x0300, "<^@>", true},
      {0x0000, "<^Break>", true},  {0x00E0, "<^Break>", true},    {0xA600, "<?>", true},
      {0xFF00, "<?>", true},       {0x0400, "<?>", true},         {0x2900, "<Alt`>", true},
      {0x2B00, "<Alt\\>", true},   {0xA500, "<AltTab>", true},    {0x9C00, "<AltCenter>", true},
      {0x011B, "<Esc>", true},     {0x0E08, "<BkSp>", true},      {0x0F09, "<Tab>", true},
      {0x1C0A, "<^Enter>", true},  {0x1C0D, "<Enter>", true},     {0x240A, "<^J>", true},
      {0x2308, "<^H>", true},      {0x1E01, "<^A>", true},        {0x320D, "<^M>", true},
      {0x1A1B, "<^[>", true},      {0x0E7F, "<^BkSp>", true},     {0x357F, "<^BkSp>", true},
      {0x00FF, "<#255>", true},    {0x12FF, "<#255>", true},      {0x1E61, "a", false},
      {0x0020, " ", false},        {0x00C4, "\xC4", false},       {0x7E7E, "~", false},
      {0x00E1, "\xE1", false},     {0x00DF, "\xDF", false},       {0x4A2D, "-", false},
  };
  for (const Case& c : cases) {
    const KeyText t = KeyToText(c.key);
    EXPECT_EQ(t.text, c.text) << Hex(c.key);
    EXPECT_EQ(t.special, c.special) << Hex(c.key);
  }
}

TEST(KeyTextTest, WidthEqualsTheTextLengthForEveryKeystroke) {
  KeyTextWidths widths;
  widths.Build();
  // The width table must agree with KeyToText for each code below FFFFh, so changing the text of a
  // key on one side only fails here.
  for (uint32_t k = 0; k < 0xFFFF; ++k) {
    const size_t length = KeyToText(KeyCode(k)).text.size();
    ASSERT_EQ(widths.Of(KeyCode(k)), length) << Hex(KeyCode(k));
    ASSERT_GE(length, 1u);
    // AltCenter sets the upper limit: 9 characters, 11 with the angle brackets.
    ASSERT_LE(length, 11u);
  }
}

TEST(KeyTextTest, NamesFromThePackedTable) {
  EXPECT_EQ(KeyName(0x00), "^Break");
  EXPECT_EQ(KeyName(0x1C), "AltEnter");
  EXPECT_EQ(KeyName(0x3B), "F1");
  // A gap inside the table gives ? too: 95h has no name although A3h and A5h above it do.
  EXPECT_EQ(KeyName(0x95), "?");
  EXPECT_EQ(KeyName(0xA3), "AltDel");
  EXPECT_EQ(KeyName(0xA5), "AltTab");
  EXPECT_EQ(KeyName(0xA6), "?");
  EXPECT_EQ(KeyName(0xFF), "?");
}

TEST(KeyTextTest, CharToKeyOnAUsKeyboard) {
  struct Case {
    uint8_t ch;
    KeyCode key;
  };
  // Control characters with a key of their own do not always get it: 0Dh gives Enter (1C0Dh), but
  // 09h gives Ctrl+I (1709h), not Tab (0F09h).
  const Case cases[] = {
      {'~', 0x297E},  {'`', 0x2960},  {'@', 0x0340},  {'|', 0x2B7C},  {0x7F, 0x0E7F}, {0xC4, 0x00C4},
      {'A', 0x1E41},  {'a', 0x1E61},  {0x09, 0x1709}, {0x08, 0x2308}, {0x0D, 0x1C0D}, {0x1B, 0x011B},
      {0x00, 0x0300}, {' ', 0x3920},  {'0', 0x0B30},  {'?', 0x353F},  {'_', 0x0C5F},  {'}', 0x1B7D},
      {'{', 0x1A7B},  {'"', 0x2822},  {0xFF, 0x00FF}, {0x80, 0x0080}, {'Z', 0x2C5A},  {'<', 0x333C},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(CharToKey(c.ch)), Hex(c.key)) << int(c.ch);
  // The low byte must be the character itself for all 256 values, including those the table leaves
  // out.
  for (int ch = 0; ch < 256; ++ch) EXPECT_EQ(uint8_t(CharToKey(uint8_t(ch))), ch);
}

}  // namespace
}  // namespace macro
