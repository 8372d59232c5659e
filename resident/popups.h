// Hot keys and pop-up scheduling: up to eight pop-ups, each started by a hot
// key at a moment when DOS and the hooked BIOS services are free, on a stack
// of its own and, if it uses DOS, inside the program's own DOS context.
#pragma once

#include <array>
#include <cstdint>

#include "pc/core/routine_arena.h"
#include "resident/critical_error.h"
#include "resident/dos_state.h"

namespace resident {

// Bits 0-7 scan code (1-88), bit 8 right Shift, 9 left Shift, 10 Ctrl, 11 Alt.
using HotKey = uint16_t;
constexpr HotKey MakeHotKey(uint8_t scan, uint8_t shift_bits) { return HotKey(scan | (shift_bits << 8)); }
inline constexpr uint8_t kMaxHotScan = 88;

struct PopupSlot {
  FarPtr Procedure{};  // none = free
  FarPtr Stack{};
  uint8_t Pending = 0;
  uint8_t UsesDos = 0;
};

// Bits of BusyFlags: one per hooked service, and the DOS context switch.
namespace busy {
inline constexpr uint16_t PrintScreen = 0x0001, Timer = 0x0002, Keyboard = 0x0004,
                          Video = 0x0008, Disk = 0x0010, Serial = 0x0020, KeyService = 0x0040,
                          Printer = 0x0080, AbsRead = 0x0100, AbsWrite = 0x0200, DosIdle = 0x0400,
                          ContextSwitch = 0x0800;
}

// A pop-up procedure is a routine entered by a far call with one argument on
// its stack: the far address of the interrupted program's register block.
// It returns with Exit::Retf(); the dispatcher drops the argument.
FarPtr PopupArgument(const pc::Memory& mem, const Regs& r);

// Offsets of the registers in the interrupted program's register block.
namespace block {
inline constexpr uint16_t AX = 0, BX = 2, CX = 4, DX = 6, BP = 8, SI = 10, DI = 12, DS = 14,
                          ES = 16, Flags = 18, Size = 20;
}

class PopupScheduler {
 public:
  static constexpr int kSlots = 8;
  static constexpr uint16_t RequestTimeout = 36;

  // `io_result`: the run-time's I/O result, shared with CriticalIOResult.
  PopupScheduler(Machine& m, pc::RoutineArena& routines, DosState& dos, uint8_t& io_result);

  bool DefinePopup(HotKey key, FarPtr procedure, FarPtr stack_top, bool uses_dos);
  bool ChangeHotKey(HotKey old_key, HotKey new_key);
  void EnablePopups();
  void DisablePopups() { PopupsEnabled = 0; }
  uint16_t PopupIOResult() { return TakeIoResult(io_result_, PopupCritError, PopupCritCode); }
  [[noreturn]] void AbortPopup();
  // Empties the slots and hot-key tables.
  void Clear();

  // Called by the keyboard hook with interrupts disabled.
  bool IsHotKey(uint8_t scan, uint8_t shift_state) const;
  void AcceptHotKey(uint8_t scan);
  // The lapse step, counted by the timer hook while a service is busy.
  void CountDown();

  // Entered like an interrupt handler (frame on the stack); returns with IRET.
  pc::Exit Dispatch(Regs& r);
  // The DOS idle hook's entry at step 5, after it set SwitchContext itself.
  pc::Exit DispatchTaken(Regs& r);
  FarPtr dispatcher_address() const { return dispatcher_; }

  // Exposed state, read and written by the hooks.
  uint8_t PopupsEnabled = 0;
  uint8_t RequestedSlot = 0;
  uint16_t RequestCountdown = 0;
  uint16_t BusyFlags = 0;
  uint8_t SwitchContext = 0;
  uint8_t PopupCritError = 0;
  uint8_t PopupCritCode = 0;
  std::array<PopupSlot, kSlots> Slots{};
  std::array<uint8_t, kMaxHotScan + 1> SlotOfScan{};
  std::array<uint8_t, kMaxHotScan + 1> ShiftOfScan{};

 private:
  struct AbortPoint {
    uint64_t token = 0;
    bool set = false;
  };
  void RunProcedure(Regs& p, const PopupSlot& slot);
  void RunWithDosContext(Regs& p, const PopupSlot& slot);

  Machine& m_;
  DosState& dos_;
  uint8_t& io_result_;
  AbortPoint AbortContext{};
  bool vector3f_recorded_ = false;
  FarPtr dispatcher_{};
  FarPtr ignore_handler_{};     // 1Bh/23h while a pop-up runs: return at once
  FarPtr popup_crit_handler_{};  // 24h while a pop-up's DOS context is in place
};

}  // namespace resident
