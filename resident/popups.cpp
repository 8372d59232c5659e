/*
 * Decides when a requested pop-up may run and runs it on its own stack. An accepted hot key marks
 * its slot pending and starts a countdown; Dispatch later claims the request once no busy bit is
 * set, and DispatchTaken saves the interrupted registers, switches stacks and calls the procedure.
 * A pop-up that uses DOS gets the program's own DTA, PSP and handlers around the call.
 * PopupsEnabled doubles as the lock that keeps a second dispatch out while the first is setting
 * up.
 */
#include "resident/popups.h"

#include <vector>

namespace resident {

FarPtr PopupArgument(const pc::Memory& mem, const Regs& r) {
  return mem.ReadFar(FarPtr{r.ss, uint16_t(r.sp + 4)});  // above the far return address
}

PopupScheduler::PopupScheduler(Machine& m, pc::RoutineArena& routines, DosState& dos,
                               uint8_t& io_result)
    : m_(m), dos_(dos), io_result_(io_result) {
  dispatcher_ = routines.Add("pop-up dispatcher", [this](Regs& r) { return Dispatch(r); });
  ignore_handler_ = routines.Add("pop-up break handler", [](Regs&) { return pc::Exit::Iret(); });
  popup_crit_handler_ = routines.Add("pop-up critical-error handler", [this](Regs& r) {
    PopupCritError = 1;
    PopupCritCode = r.Lo(r.di);
    // The Fail answer to INT 24h exists from DOS 3 on, so earlier versions get Ignore.
    r.set_al(dos_.DosIs3OrLater ? kCritFail : kCritIgnore);
    return pc::Exit::Iret();
  });
}

void PopupScheduler::Clear() {
  Slots = {};
  SlotOfScan = {};
  ShiftOfScan = {};
}

bool PopupScheduler::DefinePopup(HotKey key, FarPtr procedure, FarPtr stack_top, bool uses_dos) {
  const uint8_t scan = uint8_t(key);
  // The low byte of a key is the scan code and the high byte the shift state: 081Eh means scan 1Eh
  // with shift bits 08h. A scan code can serve one pop-up at a time.
  if (scan < 1 || scan > kMaxHotScan || SlotOfScan[scan] != 0 || procedure.IsNull()) return false;
  for (int i = 0; i < kSlots; ++i) {
    PopupSlot& s = Slots[size_t(i)];
    if (!s.Procedure.IsNull()) continue;
    s = PopupSlot{procedure, stack_top, 0, uint8_t(uses_dos ? 1 : 0)};
    // Shift bits before the slot, so a hot key is never seen without them.
    ShiftOfScan[scan] = uint8_t(key >> 8);
    SlotOfScan[scan] = uint8_t(i + 1);
    return true;
  }
  return false;
}

bool PopupScheduler::ChangeHotKey(HotKey old_key, HotKey new_key) {
  const uint8_t from = uint8_t(old_key), to = uint8_t(new_key);
  if (from < 1 || from > kMaxHotScan || to < 1 || to > kMaxHotScan) return false;
  if (SlotOfScan[from] == 0) return false;
  if (to != from && SlotOfScan[to] != 0) return false;
  const bool was_enabled = m_.InterruptsEnabled();
  // The keyboard hook reads both tables, so it must not run between these writes. The old entry is
  // cleared before the new one is written, which also makes a change of shift state on the same
  // scan code work.
  m_.Cli();
  const uint8_t slot = SlotOfScan[from];
  SlotOfScan[from] = 0;
  ShiftOfScan[from] = 0;
  ShiftOfScan[to] = uint8_t(new_key >> 8);
  SlotOfScan[to] = slot;
  if (was_enabled) m_.Sti();
  return true;
}

void PopupScheduler::EnablePopups() {
  if (!vector3f_recorded_) {
    dos_.OwnVectors[0x3F] = GetVector(m_, 0x3F);
    vector3f_recorded_ = true;
  }
  PopupsEnabled = 1;
}

void PopupScheduler::AbortPopup() {
  if (!AbortContext.set) m_.Fault("pop-up abandoned with no pop-up running");
  m_.ResumeTo(AbortContext.token);
}

bool PopupScheduler::IsHotKey(uint8_t scan, uint8_t shift_state) const {
  // The shift state must match exactly; an additional shift key held down makes this false.
  return scan <= kMaxHotScan && SlotOfScan[scan] != 0 && ShiftOfScan[scan] == shift_state;
}

void PopupScheduler::AcceptHotKey(uint8_t scan) {
  // Call this after IsHotKey has accepted the scan code: an unassigned code has slot 0, which
  // would index before the first slot.
  PopupSlot& slot = Slots[size_t(SlotOfScan[scan] - 1)];
  // One request is outstanding at a time. A slot also stays pending while its procedure runs, so a
  // pop-up cannot be started again from inside itself.
  if (PopupsEnabled == 1 && slot.Pending == 0 && RequestCountdown == 0) {
    slot.Pending = 1;
    RequestedSlot = SlotOfScan[scan];
    RequestCountdown = RequestTimeout;
  }
}

void PopupScheduler::CountDown() {
  if (RequestCountdown == 0) return;
  // When the count goes from 1 to 0 the request has expired, and clearing Pending lets the hot key
  // be accepted again.
  if (--RequestCountdown == 0) Slots[size_t(RequestedSlot - 1)].Pending = 0;
}

pc::Exit PopupScheduler::Dispatch(Regs& r) {
  m_.Cli();
  if (PopupsEnabled == 0 || RequestCountdown == 0 || BusyFlags != 0) return pc::Exit::Iret();
  // Claimed with interrupts still off, so a dispatch from a nested interrupt stops at the test
  // above.
  PopupsEnabled = 0;
  m_.Sti();
  const PopupSlot& slot = Slots[size_t(RequestedSlot - 1)];
  // Only the value 1 asks for a switch. A pop-up without DOS started inside one that uses it gives
  // 0 - 1, stored as 255, and runs without switching.
  SwitchContext = uint8_t(slot.UsesDos - dos_.DosContextActive);
  if (slot.UsesDos == 1 &&
      (dos_.InDos(m_.mem()) != 0 || dos_.CritErr(m_.mem()) != 0)) {
    // The lock is released but the countdown is left alone, so a later dispatch can try the same
    // request again.
    PopupsEnabled = 1;
    return pc::Exit::Iret();
  }
  return DispatchTaken(r);
}

pc::Exit PopupScheduler::DispatchTaken(Regs& r) {
  RequestCountdown = 0;
  m_.Sti();
  // Copied because another hot key can overwrite RequestedSlot once the procedure runs with
  // pop-ups enabled.
  const uint8_t slot_number = RequestedSlot;
  PopupSlot& slot = Slots[size_t(slot_number - 1)];

  // The register block, on the interrupted program's own stack.
  for (uint16_t v : {r.flags, r.es, r.ds, r.di, r.si, r.bp, r.dx, r.cx, r.bx, r.ax}) m_.Push16(r, v);
  const FarPtr reg_block{r.ss, r.sp};
  m_.Push16(r, slot.Procedure.segment);
  m_.Push16(r, slot.Procedure.offset);

  // The pop-up's own stack: the interrupted stack position, the slot and the
  // abort point are kept on it (the abort point also natively, below).
  m_.Cli();
  Regs p = r;
  p.ss = slot.Stack.segment;
  p.sp = slot.Stack.offset;
  m_.Push16(p, r.ss);
  m_.Push16(p, r.sp);
  m_.Push16(p, slot_number);
  m_.Push16(p, reg_block.segment);  // the argument: far address of the register block
  m_.Push16(p, reg_block.offset);
  // Pop-ups can nest, and the inner one overwrites the abort point; the outer one needs its own
  // back afterwards.
  const AbortPoint saved_abort = AbortContext;
  {
    pc::Machine::Context scope(m_, p);
    if (SwitchContext == 1) {
      RunWithDosContext(p, slot);
    } else {
      RunProcedure(p, slot);
    }
  }

  AbortContext = saved_abort;
  slot.Pending = 0;

  // Back on the interrupted stack: the registers as the block now holds them.
  m_.Cli();
  pc::Memory& mem = m_.mem();
  // Read from memory because the procedure received the block's address and may have changed the
  // values to alter what the interrupted program sees.
  r.ax = mem.Read16(reg_block.Plus(block::AX));
  r.bx = mem.Read16(reg_block.Plus(block::BX));
  r.cx = mem.Read16(reg_block.Plus(block::CX));
  r.dx = mem.Read16(reg_block.Plus(block::DX));
  r.bp = mem.Read16(reg_block.Plus(block::BP));
  r.si = mem.Read16(reg_block.Plus(block::SI));
  r.di = mem.Read16(reg_block.Plus(block::DI));
  r.ds = mem.Read16(reg_block.Plus(block::DS));
  r.es = mem.Read16(reg_block.Plus(block::ES));
  r.sp = uint16_t(reg_block.offset + block::Size);
  return pc::Exit::Iret();  // the interrupted program's own flags come back from its frame
}

// Calls the procedure with an abort point just before the call; an abandoned
// procedure continues after it as if it had returned.
void PopupScheduler::RunProcedure(Regs& p, const PopupSlot& slot) {
  // Restoring this copy gives the same registers and stack position whether the procedure returned
  // or was abandoned.
  const Regs at_call = p;
  m_.RunResumable([&](uint64_t token) {
    AbortContext = AbortPoint{token, true};
    PopupsEnabled = 1;
    Regs call = at_call;
    m_.CallFar(slot.Procedure, call);
  });
  p = at_call;
  p.sp = uint16_t(p.sp + 4);  // drop the argument
}

void PopupScheduler::RunWithDosContext(Regs& p, const PopupSlot& slot) {
  // A set busy bit makes Dispatch refuse, so no other pop-up starts while vectors, DTA and PSP are
  // half switched. It is cleared just before the procedure is called.
  BusyFlags |= busy::ContextSwitch;
  dos_.DosContextActive = 1;
  PopupsEnabled = 1;

  const uint8_t break_state = GetBreakState(m_);
  SetBreakState(m_, 0);

  std::vector<uint8_t> swapped = {0x02, 0x1B, 0x23, 0x24};
  for (uint8_t v = 0x34; v <= 0x3F; ++v) swapped.push_back(v);
  swapped.push_back(0x75);
  std::array<FarPtr, 256> recorded{};
  // The whole list is recorded before the first change, and the same list drives the restore
  // below, so a vector added to it is covered both ways.
  for (uint8_t v : swapped) recorded[v] = GetVector(m_, v);
  SetVector(m_, 0x1B, ignore_handler_);
  SetVector(m_, 0x23, ignore_handler_);
  SetVector(m_, 0x24, popup_crit_handler_);
  for (uint8_t v : swapped)
    if (v != 0x1B && v != 0x23 && v != 0x24) SetVector(m_, v, dos_.OwnVectors[v]);

  const FarPtr saved_dta = GetDta(m_);
  SetDta(m_, dos_.OwnDta);
  // Under DOS 2 the PSP calls are made with the critical-error flag set, so
  // DOS uses its other stack for them.
  auto with_dos2_flag = [&](auto&& call) {
    if (!dos_.DosIs3OrLater) m_.mem().Write8(dos_.CritErrAddress, 0xFF);
    call();
    if (!dos_.DosIs3OrLater) m_.mem().Write8(dos_.CritErrAddress, 0x00);
  };
  uint16_t saved_psp = 0;
  with_dos2_flag([&] { saved_psp = GetPsp(m_); SetPsp(m_, dos_.OwnPsp); });

  const Regs at_call = p;
  const bool abandoned = m_.RunResumable([&](uint64_t token) {
    AbortContext = AbortPoint{token, true};
    BusyFlags &= uint16_t(~busy::ContextSwitch);
    Regs call = at_call;
    m_.CallFar(slot.Procedure, call);
  });
  if (!abandoned) BusyFlags |= busy::ContextSwitch;
  p = at_call;
  p.sp = uint16_t(p.sp + 4);

  // Reached after a normal return and after an abandoned pop-up alike, so the interrupted program
  // gets its PSP, DTA, vectors and break state back in both cases.
  with_dos2_flag([&] { SetPsp(m_, saved_psp); });
  SetDta(m_, saved_dta);
  for (uint8_t v : swapped) SetVector(m_, v, recorded[v]);
  SetBreakState(m_, break_state);

  PopupCritError = 0;
  dos_.DosContextActive = 0;
  BusyFlags &= uint16_t(~busy::ContextSwitch);
}

}  // namespace resident
