// INT 16h: the keyboard services. 00h/01h read and test the buffer as an
// 84-key BIOS would give it (extended-only words skipped, E0h turned into
// the old codes); 10h/11h give every word as stored; 02h and 12h report the
// shift flags; 05h stores a word. Status calls return the zero flag (RETF 2).
#include "pc/abi/bda.h"
#include "pc/bios/keyboard_bios.h"
#include "pc/abi/keyboard_translate.h"

namespace pc {

Exit KeyboardBios::Int16(Regs& r) {
  // The services run with interrupts enabled: a request pending at the call
  // (a key the controller holds, a timer tick) is taken first, as on a PC,
  // so a caller that checks with interrupts off still sees its keys arrive.
  m_.Sti();
  m_.InterruptPoint();
  switch (r.ah()) {
    case 0x00:  // wait for and remove a key (old codes)
      ReadKey(r, false);
      return Exit::Iret();
    case 0x01:  // is a key waiting (old codes)
      KeyStatus(r, false);
      return Exit::Retf2();
    case 0x02:  // shift flags
      r.set_al(Get(bda::kShiftFlags));
      return Exit::Iret();
    case 0x05:  // store CX as a key word
      r.set_al(buffer_.Put(r.cx) ? 0 : 1);
      return Exit::Iret();
    case 0x10:  // wait for and remove a key (every code)
      ReadKey(r, true);
      return Exit::Iret();
    case 0x11:  // is a key waiting (every code)
      KeyStatus(r, true);
      return Exit::Retf2();
    case 0x12:  // extended shift flags (101/102-key BIOS)
      if (kind_ != KeyboardKind::Enhanced101) break;
      {
        const uint8_t f2 = Get(bda::kShiftFlags2);
        const uint8_t s3 = Get(bda::kKbdStatus3);
        uint8_t ah = uint8_t(f2 & (kLeftCtrlDown | kLeftAltDown));
        ah |= uint8_t(s3 & (kRightCtrlDown | kRightAltDown));
        ah |= uint8_t(f2 & (kScrollLockDown | kNumLockDown | kCapsLockDown));
        if (f2 & kSysReqDown) ah |= 0x80;
        r.set_al(Get(bda::kShiftFlags));
        r.set_ah(ah);
      }
      return Exit::Iret();
    default:
      break;
  }
  return Exit::Iret();  // unknown functions change nothing
}

std::optional<KeyCode> KeyboardBios::NextWord(bool extended) {
  for (;;) {
    const std::optional<KeyCode> k = buffer_.Peek();
    if (!k) return std::nullopt;
    if (extended) return k;
    if (!IsExtendedOnly(*k)) return CompatibleWord(*k);
    buffer_.Drop();  // the old functions never see it
  }
}

void KeyboardBios::ReadKey(Regs& r, bool extended) {
  for (;;) {
    if (const std::optional<KeyCode> k = NextWord(extended)) {
      buffer_.Drop();
      r.ax = *k;
      return;
    }
    m_.WaitForEvent();
  }
}

void KeyboardBios::KeyStatus(Regs& r, bool extended) {
  std::optional<KeyCode> k = NextWord(extended);
  if (!k && IdlePoll()) {
    m_.WaitForEvent();
    k = NextWord(extended);
  }
  if (k) {
    r.ax = *k;
    r.set_zf(false);
    return;
  }
  r.set_zf(true);
  last_empty_ = EmptyStatus{m_.Now(), kbc_.bytes_delivered(), m_.work(), m_.code_mark()};
}

// A status call that finds the buffer empty with no keyboard byte and no
// work of a service (screen output, a DOS call that does something) since
// the previous empty one may be part of a loop that does nothing but poll;
// waiting for the next event there keeps the host from spinning.
//
// A loop of a program's x86 code is one when its pass changed nothing:
// the CPU's registers at this check are those of the previous one, and its
// stores changed no memory byte and it touched no port in between. Until
// an event (a key, a tick) such a loop can only go round again; a delay
// that counts its checks (a counter in a register or in memory), a game
// loop or a progress display (a store to the screen) changes something at
// every pass and runs at the program's own speed.
//
// A loop of native code (no x86 instruction in between, or no program's
// x86 code underneath: only the hooks of resident programs ran) is one when
// the check comes less than kPollWindow after the previous one and the
// hooks were short: its steps are paced by events (WINDEMO's windows move
// once a tick). A single check (a program testing the BIOS at start-up),
// and a check between pieces of other work (DOS looking for Ctrl-C after
// each character it writes), answer at once.
bool KeyboardBios::IdlePoll() const {
  if (!last_empty_ || kbc_.bytes_delivered() != last_empty_->bytes || m_.work() != last_empty_->work) return false;
  const Machine::CodeMark now = m_.code_mark();
  const Machine::CodeMark& then = last_empty_->code;
  if (now.executed == then.executed || !m_.RunningProgramCode())
    return m_.Now() - last_empty_->at < kPollWindow && now.executed - then.executed < kHookInstructions;
  return now.changes == then.changes && now.regs == then.regs;
}

}  // namespace pc
