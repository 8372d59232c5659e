// The resident manager: turns a DOS program into a memory-resident one. It
// takes over the interrupts through which it learns when a pop-up may run,
// keeps the program's module record in the registry chain, makes the keep
// request, and removes the program again when that is safe.
#pragma once

#include <array>
#include <cstdint>

#include "pc/core/routine_arena.h"
#include "resident/dos_state.h"
#include "resident/hook_registry.h"
#include "resident/modules.h"
#include "resident/popups.h"

namespace resident {

// What the manager needs from the program it serves.
struct ProgramInfo {
  uint16_t psp = 0;
  pc::RoutineArena* routines = nullptr;  // slots inside the program's own memory block
  FarPtr module_record{};                // 18 bytes of the program's data
  const FarPtr* heap_top = nullptr;      // the run-time's current heap top (first free byte)
  FarPtr* heap_end = nullptr;            // the run-time's heap bound (HeapEnd)
  // Handlers of interrupts 00h, 02h, 1Bh, 23h, 24h, 34h-3Fh and 75h at program start.
  const std::array<FarPtr, 256>* startup_vectors = nullptr;
  // The run-time's I/O result of the last file operation (one for the
  // program, read by PopupIOResult and CriticalIOResult alike).
  uint8_t* io_result = nullptr;
};

// The vectors the run-time puts back before the keep request, in this order.
inline constexpr std::array<uint8_t, 18> kStartupVectorList = {
    0x00, 0x02, 0x1B, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};

class Manager {
 public:
  Manager(Machine& m, const ProgramInfo& info, HookRegistry& registry);

  // Manager start-up; false when a hook cannot be installed ("Unable to install TSR manager").
  bool Start();
  uint16_t ParagraphsToKeep() const;
  // On success the keep request does not return.
  bool GoResident(uint16_t paragraphs, uint8_t return_code);
  // The same for a program that swaps itself out between pop-ups: the heap
  // still reaches `paragraphs` (the image swapped in around each pop-up),
  // but DOS keeps only the first `kernel_paragraphs` of the block (the
  // hooks, the swap code and its stack). Refused like GoResident, and when
  // the kernel is not inside the image or smaller than the PSP.
  bool GoResidentKernel(uint16_t kernel_paragraphs, uint16_t paragraphs, uint8_t return_code);
  bool Unload();
  // The manager's exit procedure: unregisters, and inside a running pop-up of
  // a resident copy unloads and abandons the pop-up. `restore_remap` is
  // called after a successful unload.
  template <class RestoreRemap>
  void ExitProcedure(RestoreRemap&& restore_remap) {
    modules.UnregisterModule();
    popups.DisablePopups();
    if (IsResident) {
      if (Unload()) restore_remap();
      popups.AbortPopup();
    }
  }

  bool ManagerReady = false;
  bool IsResident = false;
  bool SideKickPresent = false;
  DosState dos;
  PopupScheduler popups;
  ModuleRegistry modules;

 private:
  void SideKickTest();
  bool KeepRequest(uint16_t keep_paragraphs, uint16_t heap_paragraphs, uint8_t return_code);
  bool InstallHooks();
  pc::Exit BusyWrapper(Regs& r, uint8_t vector, uint16_t bit, bool leaves_flags);
  pc::Exit TimerHook(Regs& r);
  pc::Exit KeyboardHook(Regs& r);
  pc::Exit KeyServiceHook(Regs& r);
  pc::Exit DosIdleHook(Regs& r);
  pc::Exit ContinueInDispatcher(Regs& r);
  pc::Exit PassedOnReturn(Regs& r);

  Machine& m_;
  ProgramInfo info_;
  HookRegistry& registry_;
};

}  // namespace resident
