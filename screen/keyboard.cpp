// Reading keys through the BIOS keyboard service, and acting on Ctrl-Break.
#include "screen/screen.h"

namespace screen {

namespace {
constexpr KeyCode kBreakKey = 0x0000;  // what the BIOS buffers for Ctrl-Break
constexpr uint8_t kCtrlC = 0x03;
}  // namespace

KeyCode Screen::ReadKeyCode() {
  for (;;) {
    pc::Regs q = CallRegs();
    Int(0x28, q);  // DOS idle: background tasks run while we wait
    q = CallRegs();
    q.ax = 0x0100;  // keystroke waiting?
    Int(0x16, q);
    if (!q.zf()) break;
    m_.WaitForEvent();
  }
  pc::Regs q = CallRegs();
  q.ax = 0x0000;  // read keystroke
  Int(0x16, q);
  return q.ax;
}

uint8_t Screen::ReadKeyChar() {
  uint8_t result;
  if (state.PendingScan != 0) {
    result = state.PendingScan;
    state.PendingScan = 0;
  } else {
    const KeyCode key = ReadKeyCode();
    result = uint8_t(key);
    if (key == kBreakKey) {
      result = kCtrlC;
    } else if (result == 0) {
      state.PendingScan = uint8_t(key >> 8);
    }
  }
  BreakCheck();
  return result;
}

bool Screen::KeyWaiting() {
  if (state.PendingScan != 0) return true;
  KeyCode ignored;
  return PeekKeyCode(ignored);
}

bool Screen::PeekKeyCode(KeyCode& key) {
  pc::Regs q = CallRegs();
  q.ax = 0x0100;
  Int(0x16, q);
  if (q.zf()) return false;
  key = q.ax;
  return true;
}

uint8_t Screen::ShiftFlags() {
  pc::Regs q = CallRegs();
  q.ax = 0x0200;  // shift flags
  Int(0x16, q);
  return q.al();
}

void Screen::BreakCheck() {
  if (!state.BreakSeen) return;
  state.BreakSeen = false;
  KeyCode key;
  while (PeekKeyCode(key)) {
    pc::Regs q = CallRegs();
    q.ax = 0x0000;
    Int(0x16, q);
  }
  for (uint8_t c : {uint8_t('^'), uint8_t('C'), uint8_t('\r'), uint8_t('\n')}) ConsolePutChar(c);
  // The DOS Ctrl-C handler ends the program unless the program replaced it.
  // A handler may also answer as it answers DOS: carry set (RETF 2), or
  // RETF leaving the flags word, asks for the end of the program.
  pc::Regs q = CallRegs();
  q.set_cf(false);
  const uint16_t sp = q.sp;
  Int(0x23, q);
  bool end = q.cf();
  if (q.sp == uint16_t(sp - 2)) end = (m_.Pop16(q) & pc::flag::Carry) != 0;
  if (end) exit_->Exit(0);  // through the exit procedures of every unit
}

}  // namespace screen
