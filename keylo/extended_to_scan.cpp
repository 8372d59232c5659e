#include "keylo/extended_to_scan.h"

#include <cstddef>

namespace keylo {

namespace {

constexpr std::array<uint8_t, kLastExtendedCode + 1> Build() {
  std::array<uint8_t, kLastExtendedCode + 1> t{};
  auto same = [&t](int from, int to) {
    for (int c = from; c <= to; ++c) t[std::size_t(c)] = uint8_t(c);
  };
  auto run = [&t](int from, int to, int first_scan) {
    for (int c = from; c <= to; ++c) t[std::size_t(c)] = uint8_t(first_scan + c - from);
  };
  t[0x00] = 0x46;  // Ctrl+Break
  // Alt+Esc, Ctrl+2, Alt+Backspace, Shift+Tab, Alt+letters and punctuation,
  // Alt+Enter, keypad *, F1-F10, the cursor-pad keys: their own scan codes.
  same(0x01, 0x01);
  same(0x03, 0x03);
  same(0x0E, 0x1C);
  same(0x1E, 0x29);
  same(0x2B, 0x35);
  same(0x37, 0x37);
  same(0x3B, 0x44);
  same(0x47, 0x53);
  run(0x54, 0x5D, 0x3B);  // Shift+F1-F10
  run(0x5E, 0x67, 0x3B);  // Ctrl+F1-F10
  run(0x68, 0x71, 0x3B);  // Alt+F1-F10
  t[0x72] = 0x37;         // Ctrl+PrtSc
  t[0x73] = 0x4B;         // Ctrl+Left, Right, End, PgDn, Home
  t[0x74] = 0x4D;
  t[0x75] = 0x4F;
  t[0x76] = 0x51;
  t[0x77] = 0x47;
  run(0x78, 0x83, 0x02);  // Alt+1 ... Alt+=
  t[0x84] = 0x49;         // Ctrl+PgUp
  for (int c : {0x85, 0x87, 0x89, 0x8B}) t[std::size_t(c)] = 0x57;  // F11 plain, Shift, Ctrl, Alt
  for (int c : {0x86, 0x88, 0x8A, 0x8C}) t[std::size_t(c)] = 0x58;  // F12
  const uint8_t ctrl_pad[] = {0x48, 0x4A, 0x4C, 0x4E, 0x50, 0x52, 0x53};  // Ctrl+Up ... Ctrl+Del
  for (int i = 0; i < 7; ++i) t[std::size_t(0x8D + i)] = ctrl_pad[i];
  t[0x94] = 0x0F;         // Ctrl+Tab
  run(0x97, 0x99, 0x47);  // Alt+Home, Up, PgUp
  run(0x9B, 0x9D, 0x4B);  // Alt+Left, keypad 5, Right
  run(0x9F, 0xA3, 0x4F);  // Alt+End, Down, PgDn, Ins, Del
  t[0xA5] = 0x0F;         // Alt+Tab
  return t;
}

}  // namespace

const std::array<uint8_t, kLastExtendedCode + 1> ExtendedToScan = Build();

}  // namespace keylo
