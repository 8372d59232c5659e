// The manager's interrupt handlers. Each passes calls on to the handler that
// was on its vector when the DOS state was captured, and each keeps one busy
// bit set while it is inside that handler, so no pop-up starts while a BIOS
// or DOS service is executing.
#include "pc/abi/bda.h"
#include "resident/manager.h"

namespace resident {

namespace {
constexpr uint16_t kFrameFlags = 4;  // offset of the flags word in an interrupt frame
constexpr uint8_t kShiftMask = 0x0F;
}  // namespace

// After the previous handler ran: its flags become those the interrupted
// program gets back when the dispatcher returns from the interrupt.
pc::Exit Manager::ContinueInDispatcher(Regs& r) {
  m_.mem().Write16(FarPtr{r.ss, uint16_t(r.sp + kFrameFlags)}, r.flags);
  return popups.Dispatch(r);
}

// After the previous handler ran, the hook itself returns: the previous
// handler's flags (its carry and zero results, RETF 2) with the caller's own
// interrupt flag from the frame, which the previous handler's return and the
// hook's CLI would otherwise leave clear.
pc::Exit Manager::PassedOnReturn(Regs& r) {
  const uint16_t caller = m_.mem().Read16(FarPtr{r.ss, uint16_t(r.sp + kFrameFlags)});
  r.SetFlag(pc::flag::Interrupt, (caller & pc::flag::Interrupt) != 0);
  return pc::Exit::Retf2();
}

pc::Exit Manager::BusyWrapper(Regs& r, uint8_t vector, uint16_t bit, bool leaves_flags) {
  const FarPtr prev = dos.Previous[vector];
  m_.Cli();
  if (popups.BusyFlags & bit) return pc::Exit::JumpTo(prev);
  popups.BusyFlags |= bit;
  m_.CallAsInterrupt(prev, r);
  m_.Cli();
  popups.BusyFlags &= uint16_t(~bit);
  if (leaves_flags) {
    // INT 25h/26h return with the flags word still on the stack: drop the one
    // pushed for the previous handler, keep the caller's for the caller.
    r.sp = uint16_t(r.sp + 2);
    return pc::Exit::Retf();
  }
  return PassedOnReturn(r);
}

pc::Exit Manager::TimerHook(Regs& r) {
  const FarPtr prev = dos.Previous[0x08];
  m_.Cli();
  if (popups.RequestCountdown == 0) return pc::Exit::JumpTo(prev);
  if (popups.BusyFlags & busy::Timer) {
    popups.CountDown();
    return pc::Exit::JumpTo(prev);
  }
  popups.BusyFlags |= busy::Timer;
  m_.CallAsInterrupt(prev, r);
  m_.Cli();
  if (popups.RequestCountdown == 0) {
    popups.BusyFlags &= uint16_t(~busy::Timer);
    return PassedOnReturn(r);
  }
  popups.BusyFlags &= uint16_t(~busy::Timer);
  if (popups.BusyFlags == 0) return ContinueInDispatcher(r);
  popups.CountDown();
  return PassedOnReturn(r);
}

pc::Exit Manager::KeyboardHook(Regs& r) {
  const FarPtr prev = dos.Previous[0x09];
  m_.Sti();
  const uint8_t shift = m_.mem().Read8(pc::bda::At(pc::bda::kShiftFlags)) & kShiftMask;
  const uint8_t scan = m_.In(0x60);
  if (popups.IsHotKey(scan, shift)) {
    m_.Cli();
    popups.AcceptHotKey(scan);
    const uint8_t control = m_.In(0x61);
    m_.Out(0x61, uint8_t(control | 0x80));
    m_.Out(0x61, control);
    m_.Out(0x20, 0x20);
    return pc::Exit::Iret();
  }
  if (popups.BusyFlags & busy::Keyboard) return pc::Exit::JumpTo(prev);
  popups.BusyFlags |= busy::Keyboard;
  m_.CallAsInterrupt(prev, r);
  m_.Cli();
  popups.BusyFlags &= uint16_t(~busy::Keyboard);
  return PassedOnReturn(r);
}

pc::Exit Manager::KeyServiceHook(Regs& r) {
  const FarPtr prev = dos.Previous[0x16];
  m_.Sti();
  if (r.ax == kQueryNewest || r.ax == kQueryViaBda) {
    if (modules.AnswerQuery(r)) return pc::Exit::Iret();
    return pc::Exit::JumpTo(prev);
  }
  if (popups.BusyFlags & busy::KeyService) return pc::Exit::JumpTo(prev);

  const uint8_t function = r.ah();
  const bool wait_loop = function == 0x00 || (function == 0x10 && dos.EnhancedKeyboard);
  if (wait_loop) {
    // Wait through status calls, so a pending pop-up can start while the
    // program waits for its key.
    for (;;) {
      Regs status = r;
      status.set_ah(function == 0x00 ? 0x01 : 0x11);
      popups.BusyFlags |= busy::KeyService;
      m_.CallAsInterrupt(prev, status);
      popups.BusyFlags &= uint16_t(~busy::KeyService);
      if (popups.BusyFlags == 0) m_.CallAsInterrupt(popups.dispatcher_address(), r);
      if (!status.zf()) break;
    }
    r.set_ah(function);
  }
  popups.BusyFlags |= busy::KeyService;
  m_.CallAsInterrupt(prev, r);
  popups.BusyFlags &= uint16_t(~busy::KeyService);
  if (popups.BusyFlags == 0) return ContinueInDispatcher(r);
  return pc::Exit::Retf2();
}

pc::Exit Manager::DosIdleHook(Regs& r) {
  const FarPtr prev = dos.Previous[0x28];
  m_.Cli();
  if (popups.RequestCountdown == 0 || (popups.BusyFlags & busy::DosIdle))
    return pc::Exit::JumpTo(prev);
  m_.Sti();
  const pc::Memory& mem = m_.mem();
  if (dos.InDos(mem) >= 2) return pc::Exit::JumpTo(prev);
  if (dos.CritFlagKnown && dos.CritErr(mem) != 0) return pc::Exit::JumpTo(prev);
  popups.BusyFlags |= busy::DosIdle;
  m_.CallAsInterrupt(prev, r);
  if (popups.RequestCountdown == 0) {
    popups.BusyFlags &= uint16_t(~busy::DosIdle);
    return pc::Exit::Retf2();
  }
  popups.PopupsEnabled = 0;
  popups.SwitchContext =
      uint8_t(popups.Slots[size_t(popups.RequestedSlot - 1)].UsesDos - dos.DosContextActive);
  popups.BusyFlags &= uint16_t(~busy::DosIdle);
  m_.mem().Write16(FarPtr{r.ss, uint16_t(r.sp + kFrameFlags)}, r.flags);
  return popups.DispatchTaken(r);
}

bool Manager::InstallHooks() {
  pc::RoutineArena& a = *info_.routines;
  struct Wrapped {
    uint8_t vector;
    int entry;
    uint16_t bit;
  };
  auto wrapper = [&](const Wrapped& w) {
    return a.Add("busy wrapper", [this, w](Regs& r) {
      return BusyWrapper(r, w.vector, w.bit, w.vector == 0x25 || w.vector == 0x26);
    });
  };
  bool ok = registry_.HookVector(0x05, 1, wrapper({0x05, 1, busy::PrintScreen}));
  ok = ok && registry_.HookVector(0x08, 2, a.Add("timer hook", [this](Regs& r) { return TimerHook(r); }));
  ok = ok && registry_.HookVector(0x09, 3, a.Add("keyboard hook", [this](Regs& r) { return KeyboardHook(r); }));
  ok = ok && registry_.HookVector(0x13, 5, wrapper({0x13, 5, busy::Disk}));
  ok = ok && registry_.HookVector(0x16, 7, a.Add("key service hook", [this](Regs& r) { return KeyServiceHook(r); }));
  ok = ok && registry_.HookVector(0x25, 9, wrapper({0x25, 9, busy::AbsRead}));
  ok = ok && registry_.HookVector(0x26, 10, wrapper({0x26, 10, busy::AbsWrite}));
  ok = ok && registry_.HookVector(0x28, 11, a.Add("DOS idle hook", [this](Regs& r) { return DosIdleHook(r); }));
  if (ok && dos.ManagerDosVersion.major >= 10) {
    ok = registry_.HookVector(0x10, 4, wrapper({0x10, 4, busy::Video})) &&
         registry_.HookVector(0x14, 6, wrapper({0x14, 6, busy::Serial})) &&
         registry_.HookVector(0x17, 8, wrapper({0x17, 8, busy::Printer}));
  }
  return ok;
}

}  // namespace resident
