// The BIOS keyboard: INT 09h (the keyboard hardware interrupt: scan codes to
// key words in the BIOS buffer, shift flags, special actions) and INT 16h
// (the keyboard services). The keyboard controller is added beside it.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/bios/keyboard_buffer.h"
#include "pc/board/board.h"
#include "pc/core/routine_arena.h"
#include "pc/devices/kbc.h"

namespace pc {

class KeyboardBios : public Component {
 public:
  // Bits of 0040:0017.
  static constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08,
                           kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40,
                           kInsert = 0x80;
  // Bits of 0040:0018.
  static constexpr uint8_t kLeftCtrlDown = 0x01, kLeftAltDown = 0x02, kSysReqDown = 0x04,
                           kPauseActive = 0x08, kScrollLockDown = 0x10, kNumLockDown = 0x20,
                           kCapsLockDown = 0x40, kInsertDown = 0x80;
  // Bits of 0040:0096.
  static constexpr uint8_t kLastE1 = 0x01, kLastE0 = 0x02, kRightCtrlDown = 0x04,
                           kRightAltDown = 0x08, kEnhancedKeyboard = 0x10;
  // Bit 7 of 0040:0071: Ctrl-Break was pressed.
  static constexpr uint8_t kBreakSeen = 0x80;
  // A status call of native code finding no key this soon after the
  // previous empty one, with nothing done in between but checking, is an
  // idle polling loop: it waits for the next event before answering (see
  // IdlePoll for loops of x86 code).
  static constexpr Cycles kPollWindow = kTimerHz / 1000;
  // x86 instructions between two checks of such a loop at most: the hooks
  // of resident programs the checks pass through.
  static constexpr uint64_t kHookInstructions = 128;

  KeyboardBios(Pc& pc, Kbc& kbc);

  void Boot(Pc& pc) override;

  FarPtr int09_address() const { return int09_; }
  FarPtr int16_address() const { return int16_; }

 private:
  // keyboard_int09.cpp
  // One run of the handler: its registers and whether it sent its EOI yet.
  struct Call {
    Regs& r;
    bool eoi_sent = false;
  };
  Exit Int09(Regs& r);
  void HandleByte(uint8_t byte, Call& c);
  void HandleKey(uint8_t make, bool e0, Call& c);
  bool HandleModifier(uint8_t make, bool release, bool e0);
  bool HandleLock(uint8_t make, bool release, Call& c);
  void Store(KeyCode k);
  void CtrlBreak(Call& c);
  void PrintScreen(Call& c);
  void Pause(Call& c);
  void Eoi(Call& c);
  // keyboard_int16.cpp
  Exit Int16(Regs& r);
  void ReadKey(Regs& r, bool extended);            // 00h, 10h
  void KeyStatus(Regs& r, bool extended);          // 01h, 11h
  std::optional<KeyCode> NextWord(bool extended);  // head word, skipping what 00h/01h hide
  bool IdlePoll() const;

  uint8_t Get(uint16_t offset) const;
  void Set(uint16_t offset, uint8_t value);
  void SetBits(uint16_t offset, uint8_t bits, bool on);

  Machine& m_;
  Kbc& kbc_;
  KeyboardKind kind_;
  KeyboardBuffer buffer_;
  RoutineArena arena_;
  FarPtr int09_{}, int16_{};
  // The machine as the last status call that found no key left it: what
  // IdlePoll compares with.
  struct EmptyStatus {
    Cycles at = 0;
    uint64_t bytes = 0;         // keyboard bytes delivered
    uint64_t work = 0;          // Machine::work()
    Machine::CodeMark code;     // where x86 code stood
  };
  std::optional<EmptyStatus> last_empty_;
};

}  // namespace pc
