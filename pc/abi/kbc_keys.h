// Physical keys of a US 101/102-key keyboard, each named by its scan code
// set 1 make code; keys of the separate cursor and control block carry the
// E0h prefix in the high byte, and Pause (which sends E1h 1Dh 45h) is E145h.
// Left and right Shift, Ctrl and Alt are different keys.
#pragma once

#include <cstdint>

namespace pc {

enum class PhysicalKey : uint16_t {
  None = 0,
  Esc = 0x01, D1, D2, D3, D4, D5, D6, D7, D8, D9, D0, Minus, Equals, Backspace,
  Tab = 0x0F, Q, W, E, R, T, Y, U, I, O, P, LBracket, RBracket, Enter,
  LCtrl = 0x1D, A, S, D, F, G, H, J, K, L, Semicolon, Quote, Backquote,
  LShift = 0x2A, Backslash, Z, X, C, V, B, N, M, Comma, Period, Slash, RShift,
  KpMultiply = 0x37, LAlt, Space, CapsLock,
  F1 = 0x3B, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  NumLock = 0x45, ScrollLock, Kp7, Kp8, Kp9, KpMinus, Kp4, Kp5, Kp6, KpPlus, Kp1, Kp2, Kp3, Kp0,
  KpPeriod = 0x53,
  Key102 = 0x56,  // the extra key beside Left Shift on 102-key keyboards
  F11 = 0x57, F12 = 0x58,
  KpEnter = 0xE01C, RCtrl = 0xE01D, KpDivide = 0xE035, PrtSc = 0xE037, RAlt = 0xE038,
  Home = 0xE047, Up = 0xE048, PgUp = 0xE049, Left = 0xE04B, Right = 0xE04D, End = 0xE04F,
  Down = 0xE050, PgDn = 0xE051, Ins = 0xE052, Del = 0xE053,
  Pause = 0xE145,
};

constexpr uint8_t MakeCode(PhysicalKey k) { return uint8_t(uint16_t(k) & 0xFF); }
constexpr bool HasE0Prefix(PhysicalKey k) { return (uint16_t(k) >> 8) == 0xE0; }

// Whether k is a key of the keyboard above (a value the enum names).
constexpr bool IsKnownKey(PhysicalKey k) {
  const uint16_t v = uint16_t(k);
  if (v >= 0x01 && v <= 0x53) return true;
  if (v == 0x56 || v == 0x57 || v == 0x58) return true;
  switch (k) {
    case PhysicalKey::KpEnter: case PhysicalKey::RCtrl: case PhysicalKey::KpDivide:
    case PhysicalKey::PrtSc: case PhysicalKey::RAlt: case PhysicalKey::Home:
    case PhysicalKey::Up: case PhysicalKey::PgUp: case PhysicalKey::Left:
    case PhysicalKey::Right: case PhysicalKey::End: case PhysicalKey::Down:
    case PhysicalKey::PgDn: case PhysicalKey::Ins: case PhysicalKey::Del:
    case PhysicalKey::Pause:
      return true;
    default:
      return false;
  }
}

}  // namespace pc
