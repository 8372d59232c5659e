// The keyboard service hook: playback, trigger expansion and recording on
// INT 16h functions 00h, 01h, 10h and 11h.
#include "macro/engine.h"

namespace macro {

namespace {
constexpr uint16_t kFrameFlags = 4;  // offset of the caller's flags in the interrupt frame

bool Handled(uint8_t function) {
  return function == 0x00 || function == 0x01 || function == 0x10 || function == 0x11;
}
}  // namespace

// A peek answered by the hook: the caller's own flags with the zero flag
// telling whether a key is waiting (RETF 2 style).
pc::Exit MacroEngine::AnswerPeek(Regs& r, bool key_waiting) {
  r.flags = m_.mem().Read16(FarPtr{r.ss, uint16_t(r.sp + kFrameFlags)});
  r.set_zf(!key_waiting);
  return pc::Exit::Retf2();
}

pc::Exit MacroEngine::DeliverPlayed(Regs& r, KeyCode key, bool peek) {
  r.ax = key;
  if (peek) return AnswerPeek(r, true);  // the position stays: the next read gets the same key
  PlaybackPosition = PlaybackPosition.Plus(2);
  WaitPlaybackDelay();
  if (Recording) Append(key);
  return pc::Exit::Iret();
}

pc::Exit MacroEngine::KeyboardServiceHook(Regs& r) {
  const uint8_t function = r.ah();
  if (!Handled(function)) return pc::Exit::JumpTo(PreviousHandler);
  const bool peek = (function & 1) != 0;
  const uint8_t check = uint8_t(function | 1), read = uint8_t(function & 0xFE);
  pc::Memory& mem = m_.mem();
  m_.Cli();
  for (;;) {
    // Playback: the next key of a playing macro, or its end.
    if (Playing) {
      const KeyCode k = mem.Read16(PlaybackPosition);
      if (k != pc::kNoKey) return DeliverPlayed(r, k, peek);
      Playing = false;
    }
    // Look at the key waiting. A pop-up may run inside the previous handler
    // and start a playback or take keys, so the state is looked at again.
    Regs look = pc::CopyRegs(r);
    look.set_ah(check);
    m_.CallAsInterrupt(PreviousHandler, look);
    m_.Cli();
    if (Playing) continue;
    if (look.zf()) {
      if (peek) return AnswerPeek(r, false);
      continue;  // a read waits here; a playback started meanwhile is picked up above
    }
    KeyCode key = look.ax;
    // A trigger is swallowed and its macro played instead.
    if (PlaybackEnabled && key != pc::kNoKey && !table.ScanForTrigger(key).IsNull()) {
      Regs take = pc::CopyRegs(r);
      take.set_ah(read);
      m_.CallAsInterrupt(PreviousHandler, take);
      m_.Cli();
      // The key taken is normally the one seen; if something inside the
      // previous handler took that one first, the key taken is handled now.
      const FarPtr list = PlaybackEnabled ? table.ScanForTrigger(take.ax) : FarPtr{};
      if (!list.IsNull()) {
        PlaybackPosition = list.Plus(2);
        Playing = true;
        continue;
      }
      key = take.ax;
      if (peek) {
        // Already out of the BIOS buffer: store it back and look again.
        Regs store = pc::CopyRegs(r);
        store.set_ah(0x05);
        store.cx = key;
        m_.CallAsInterrupt(PreviousHandler, store);
        m_.Cli();
        continue;
      }
      if (Recording) Append(key);
      r.ax = key;
      return pc::Exit::Iret();
    }
    // A plain key: the previous handler answers the caller, with the
    // caller's registers (a read keeps its own function number).
    if (peek || !Recording) return pc::Exit::JumpTo(PreviousHandler);
    Regs got = pc::CopyRegs(r);
    m_.CallAsInterrupt(PreviousHandler, got);
    m_.Cli();
    if (Recording) Append(got.ax);
    r = got;
    return pc::Exit::Iret();
  }
}

}  // namespace macro
