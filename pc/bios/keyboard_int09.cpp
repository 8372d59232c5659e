// INT 09h: the keyboard hardware interrupt. Reads one scan code byte from
// the controller, keeps the shift flags in the BIOS data area, stores the
// key word of a key press in the BIOS buffer, performs the special actions
// (Ctrl-Break, Print Screen, Pause, SysReq, Alt + keypad digits, Insert) and
// sends its own end-of-interrupt.
#include "pc/abi/bda.h"
#include "pc/bios/keyboard_bios.h"
#include "pc/abi/keyboard_translate.h"

namespace pc {

namespace {
constexpr uint8_t kPrefixE0 = 0xE0;
constexpr uint8_t kPrefixE1 = 0xE1;
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kLShift = 0x2A, kRShift = 0x36, kCtrlKey = 0x1D, kAltKey = 0x38;
constexpr uint8_t kCapsLockKey = 0x3A, kNumLockKey = 0x45, kScrollLockKey = 0x46;
constexpr uint8_t kKeypadStar = 0x37, kInsKey = 0x52, kDelKey = 0x53, kSysReqKey = 0x54;
constexpr KeyCode kCtrlPrintScreen = 0x7200;
constexpr KeyCode kBreakWord = 0x0000;
}  // namespace

Exit KeyboardBios::Int09(Regs& r) {
  m_.Sti();
  const uint8_t byte = m_.In(Kbc::kDataPort);
  Call c{r};
  HandleByte(byte, c);
  m_.Cli();
  Eoi(c);
  return Exit::Iret();
}

void KeyboardBios::HandleByte(uint8_t byte, Call& c) {
  const bool enhanced = kind_ == KeyboardKind::Enhanced101;
  const uint8_t status = Get(bda::kKbdStatus3);
  if (byte == kPrefixE0 || byte == kPrefixE1) {
    // An 84-key BIOS knows no E1h: the Pause key reaches it as Ctrl + Num Lock.
    if (byte == kPrefixE1 && !enhanced) return;
    const uint8_t last = byte == kPrefixE0 ? kLastE0 : kLastE1;
    Set(bda::kKbdStatus3, uint8_t((status & ~(kLastE0 | kLastE1)) | last));
    return;
  }
  const bool e0 = status & kLastE0;
  const bool e1 = status & kLastE1;
  Set(bda::kKbdStatus3, uint8_t(status & ~(kLastE0 | kLastE1)));
  const uint8_t make = byte & 0x7F;
  const bool release = byte & kBreakBit;

  if (e1) {  // E1 1D 45 E1 9D C5: only the 45h make means anything
    if (make == kCtrlKey) {  // the sequence goes on
      Set(bda::kKbdStatus3, uint8_t(Get(bda::kKbdStatus3) | kLastE1));
      return;
    }
    if (make == kNumLockKey && !release) {
      if (Get(bda::kShiftFlags2) & kPauseActive) {
        SetBits(bda::kShiftFlags2, kPauseActive, false);
      } else {
        Pause(c);
      }
    }
    return;
  }
  // The keyboard brackets some keys with Shift releases and presses of its
  // own (E0 2A, E0 AA, ...); a 101-key BIOS ignores them. To an 84-key BIOS
  // they are Shift keys (so Print Screen reaches it as Shift + keypad *).
  if (enhanced && e0 && (make == kLShift || make == kRShift)) return;
  if (HandleModifier(make, release, e0)) return;
  if (HandleLock(make, release, c)) return;
  if (release) {
    if (make == kInsKey) SetBits(bda::kShiftFlags2, kInsertDown, false);
    if (make == kSysReqKey) SetBits(bda::kShiftFlags2, kSysReqDown, false);
    return;
  }
  if (Get(bda::kShiftFlags2) & kPauseActive) {  // the key that ends a pause is used up
    SetBits(bda::kShiftFlags2, kPauseActive, false);
    return;
  }
  HandleKey(make, e0, c);
}

bool KeyboardBios::HandleModifier(uint8_t make, bool release, bool e0) {
  if (make == kLShift || make == kRShift) {
    SetBits(bda::kShiftFlags, make == kLShift ? kLeftShift : kRightShift, !release);
    return true;
  }
  if (make != kCtrlKey && make != kAltKey) return false;
  const bool ctrl = make == kCtrlKey;
  const bool enhanced = kind_ == KeyboardKind::Enhanced101;
  if (enhanced && e0) {
    SetBits(bda::kKbdStatus3, ctrl ? kRightCtrlDown : kRightAltDown, !release);
  } else {
    SetBits(bda::kShiftFlags2, ctrl ? kLeftCtrlDown : kLeftAltDown, !release);
  }
  const bool left = Get(bda::kShiftFlags2) & (ctrl ? kLeftCtrlDown : kLeftAltDown);
  const bool right = enhanced && (Get(bda::kKbdStatus3) & (ctrl ? kRightCtrlDown : kRightAltDown));
  SetBits(bda::kShiftFlags, ctrl ? kCtrl : kAlt, left || right);
  if (!ctrl && release) {  // Alt released: the character typed as keypad digits
    const uint8_t value = Get(bda::kAltKeypad);
    Set(bda::kAltKeypad, 0);
    // A value of 0 would read as the Ctrl-Break word; it stores nothing.
    if (value != 0) Store(value);
  }
  return true;
}

bool KeyboardBios::HandleLock(uint8_t make, bool release, Call& c) {
  uint8_t lock = 0, down = 0;
  switch (make) {
    case kCapsLockKey: lock = kCapsLock; down = kCapsLockDown; break;
    case kNumLockKey: lock = kNumLock; down = kNumLockDown; break;
    case kScrollLockKey: lock = kScrollLock; down = kScrollLockDown; break;
    default: return false;
  }
  if (release) {
    SetBits(bda::kShiftFlags2, down, false);
    return true;
  }
  const bool ctrl = Get(bda::kShiftFlags) & kCtrl;
  if (make == kScrollLockKey && ctrl) {  // Break (E0 46) or Ctrl + Scroll Lock
    CtrlBreak(c);
    return true;
  }
  if (make == kNumLockKey && ctrl) {  // Ctrl + Num Lock pauses, as Pause does
    if (Get(bda::kShiftFlags2) & kPauseActive) {
      SetBits(bda::kShiftFlags2, kPauseActive, false);
    } else {
      Pause(c);
    }
    return true;
  }
  if (Get(bda::kShiftFlags2) & down) return true;  // held: the repeat does not toggle again
  SetBits(bda::kShiftFlags2, down, true);
  const uint8_t flags = uint8_t(Get(bda::kShiftFlags) ^ lock);
  Set(bda::kShiftFlags, flags);
  // The keyboard's lights: bit 0 Scroll Lock, 1 Num Lock, 2 Caps Lock.
  Set(bda::kKbdLeds, uint8_t((Get(bda::kKbdLeds) & ~0x07) | ((flags >> 4) & 0x07)));
  return true;
}

void KeyboardBios::HandleKey(uint8_t make, bool e0, Call& c) {
  const bool enhanced = kind_ == KeyboardKind::Enhanced101;
  const uint8_t f = Get(bda::kShiftFlags);
  KeyState s;
  s.shift = f & (kLeftShift | kRightShift);
  s.ctrl = f & kCtrl;
  s.alt = f & kAlt;
  s.num_lock = f & kNumLock;
  s.caps_lock = f & kCapsLock;

  if (make == kSysReqKey) {
    SetBits(bda::kShiftFlags2, kSysReqDown, true);
    return;
  }
  const bool print_screen = enhanced ? (e0 && make == kKeypadStar)
                                     : (make == kKeypadStar && s.shift && !s.ctrl && !s.alt);
  if (print_screen) {
    if (s.ctrl) {
      Store(kCtrlPrintScreen);
    } else {
      PrintScreen(c);
    }
    return;
  }
  if (make == kDelKey && s.ctrl && s.alt) return;  // Ctrl+Alt+Del: no reset in this PC
  if (s.alt) {
    const int digit = KeypadDigit(make);
    if (digit >= 0 && !(enhanced && e0)) {
      Set(bda::kAltKeypad, uint8_t(Get(bda::kAltKeypad) * 10 + digit));
      return;
    }
    Set(bda::kAltKeypad, 0);
  }
  if (make == kInsKey && !s.alt && (e0 || s.ctrl || s.num_lock == s.shift)) {
    if (Get(bda::kShiftFlags2) & kInsertDown) return;  // held: no repeat, no second toggle
    SetBits(bda::kShiftFlags2, kInsertDown, true);
    Set(bda::kShiftFlags, uint8_t(f ^ kInsert));
  }
  if (const std::optional<KeyCode> k = TranslateKey(make, e0, s, kind_)) Store(*k);
}

void KeyboardBios::Store(KeyCode k) {
  buffer_.Put(k);  // a full buffer loses the key
}

// Ctrl-Break: note it, empty the buffer, raise INT 1Bh, store 0000h.
void KeyboardBios::CtrlBreak(Call& c) {
  Set(bda::kBreakFlag, uint8_t(Get(bda::kBreakFlag) | kBreakSeen));
  SetBits(bda::kShiftFlags2, kPauseActive, false);
  buffer_.Flush();
  Regs q = c.r;
  m_.Int(0x1B, q);
  Store(kBreakWord);
}

// Print Screen: INT 05h, after the end-of-interrupt so the keyboard and
// timer keep working while it prints.
void KeyboardBios::PrintScreen(Call& c) {
  Eoi(c);
  m_.Sti();
  Regs q = c.r;
  m_.Int(0x05, q);
}

// Pause: the handler itself waits, with interrupts enabled, until another
// key press (handled by a nested INT 09h) ends the pause.
void KeyboardBios::Pause(Call& c) {
  SetBits(bda::kShiftFlags2, kPauseActive, true);
  Eoi(c);
  m_.Sti();
  while (Get(bda::kShiftFlags2) & kPauseActive) m_.WaitForEvent();
}

void KeyboardBios::Eoi(Call& c) {
  if (c.eoi_sent) return;
  c.eoi_sent = true;
  m_.Out(Pic::kCommandPort, Pic::kEoi);
}

}  // namespace pc
