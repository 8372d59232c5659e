// HotKeyName over the hot keys a configuration can hold.
#include <gtest/gtest.h>

#include "keylo/hot_key_name.h"

namespace keylo {
namespace {

TEST(HotKeyNameTest, PrefixesInTheirOrderThenTheKeysText) {
  struct Case {
    uint16_t key;
    const char* name;
  };
  const Case cases[] = {
      {0x0829, "<Alt>`"},                       // the default main-menu key
      {0x080D, "<Alt>="},   {0x080C, "<Alt>-"},  // begin and end macro
      {0x0C1E, "<Ctrl><Alt>A"},                 // letters in upper case
      {0x0F2C, "<Ctrl><Alt><LShift><RShift>Z"},  // every shift bit, in the fixed order
      {0x0157, "<RShift><F11>"},                // 57h and 58h are named as 85h and 86h
      {0x0258, "<LShift><F12>"},
      {0x0844, "<Alt><F10>"},                   // no character: the scan code alone
      {0x0839, "<Alt><Space>"},
  };
  for (const Case& c : cases) EXPECT_EQ(HotKeyName(c.key), c.name) << std::hex << c.key;
}

TEST(HotKeyNameTest, TheScanTableFollowsTheUsLayout) {
  EXPECT_EQ(ScanToChar[0x02], '1');
  EXPECT_EQ(ScanToChar[0x0D], '=');
  EXPECT_EQ(ScanToChar[0x10], 'Q');
  EXPECT_EQ(ScanToChar[0x29], '`');
  EXPECT_EQ(ScanToChar[0x2B], '\\');
  EXPECT_EQ(ScanToChar[0x35], '/');
  EXPECT_EQ(ScanToChar[0x1C], 0x0D);
  EXPECT_EQ(ScanToChar[0x00], 0x00);
}

}  // namespace
}  // namespace keylo
