/*
 * Takes over interrupts 09h and 16h and turns selected key combinations into words in the BIOS
 * keyboard buffer. A keystroke reaches one of two 09h handlers, which either stores a code and
 * ends the interrupt itself or leaves the key to the previous handler. The 16h hook then lets
 * callers of functions 00h and 01h see extended codes by asking 10h and 11h instead. The
 * constructor's order matters: the buffer pointers are repaired before the test that writes
 * through them, and the test runs before 16h is hooked, so it measures the previous service.
 */
#include "resident/remap.h"

#include "pc/abi/bda.h"

namespace resident {

namespace bda = pc::bda;

namespace {
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08, kNumLock = 0x20;
constexpr uint8_t kShifts = kRightShift | kLeftShift;
constexpr uint8_t kKeypad5 = 0x4C;
constexpr uint16_t kKeypad5Code = 0x4C00;
constexpr uint16_t kF11 = 0x8500;

struct Entry {
  uint8_t scan;
  RemapRow row;
};
// The low byte of each code is zero, which marks an extended key. Scan 48h, for example, gives
// 8D00h with Ctrl and 9800h with Alt.
constexpr Entry kTable[] = {
    {0x01, {kNoCode, 0x0100}}, {0x0E, {kNoCode, 0x0E00}}, {0x0F, {0x9400, 0xA500}},
    {0x1A, {kNoCode, 0x1A00}}, {0x1B, {kNoCode, 0x1B00}}, {0x1C, {kNoCode, 0x1C00}},
    {0x27, {kNoCode, 0x2700}}, {0x28, {kNoCode, 0x2800}}, {0x29, {kNoCode, 0x2900}},
    {0x2B, {kNoCode, 0x2B00}}, {0x33, {kNoCode, 0x3300}}, {0x34, {kNoCode, 0x3400}},
    {0x35, {kNoCode, 0x3500}}, {0x37, {kNoCode, 0x3700}}, {0x47, {kNoCode, 0x9700}},
    {0x48, {0x8D00, 0x9800}},  {0x49, {kNoCode, 0x9900}}, {0x4A, {0x8E00, 0x4A00}},
    {0x4B, {kNoCode, 0x9B00}}, {0x4C, {0x8F00, 0x9C00}},  {0x4D, {kNoCode, 0x9D00}},
    {0x4E, {0x9000, 0x4E00}},  {0x4F, {kNoCode, 0x9F00}}, {0x50, {0x9100, 0xA000}},
    {0x51, {kNoCode, 0xA100}}, {0x52, {0x9200, 0xA200}},  {0x53, {0x9300, 0xA300}},
};
}  // namespace

std::optional<RemapRow> RemapRowOf(uint8_t scan) {
  for (const Entry& e : kTable)
    if (e.scan == scan) return e.row;
  return std::nullopt;
}

Remapper::Remapper(Machine& m, pc::RoutineArena& routines, bool remap_on)
    : RemapOn(remap_on ? 1 : 0), m_(m) {
  RepairBufferPointers();
  RemapEnhanced = (m_.mem().Read8(bda::At(bda::kKbdStatus3)) & 0x10) != 0;
  ExtendedCodeTest();
  RemapRestored = 0;
  PreviousKeyboardHandler = GetVector(m_, 0x09);
  PreviousKeyServiceHandler = GetVector(m_, 0x16);
  // The handler is picked once, here; changing RemapEnhanced later affects only KeyService.
  const FarPtr keyboard =
      RemapEnhanced
          ? routines.Add("remap enhanced keyboard", [this](Regs& r) { return EnhancedKeyboardHandler(r); })
          : routines.Add("remap standard keyboard", [this](Regs& r) { return StandardKeyboard(r); });
  SetVector(m_, 0x09, keyboard);
  SetVector(m_, 0x16, routines.Add("remap key service", [this](Regs& r) { return KeyService(r); }));
}

void Remapper::RepairBufferPointers() {
  pc::Memory& mem = m_.mem();
  const uint16_t start = mem.Read16(bda::At(bda::kKbdStart)), end = mem.Read16(bda::At(bda::kKbdEnd));
  const uint16_t head = mem.Read16(bda::At(bda::kKbdHead)), tail = mem.Read16(bda::At(bda::kKbdTail));
  // A relocated or enlarged buffer is kept if it spans at most 1000 bytes and holds both pointers.
  // Otherwise the standard buffer is set up empty, with head equal to tail.
  const bool sound = start < end && end - start <= 1000 && start <= tail && start <= head &&
                     tail <= end && head <= end;
  if (sound) return;
  mem.Write16(bda::At(bda::kKbdStart), bda::kKbdBuffer);
  mem.Write16(bda::At(bda::kKbdHead), bda::kKbdBuffer);
  mem.Write16(bda::At(bda::kKbdTail), bda::kKbdBuffer);
  mem.Write16(bda::At(bda::kKbdEnd), bda::kKbdBufferEnd);
}

// Makes one extended code the only waiting key and asks function 01h for it; ZF set means the
// service hides such codes. Keys already waiting are lost, and the caller's interrupt state is put
// back at the end.
void Remapper::ExtendedCodeTest() {
  pc::Memory& mem = m_.mem();
  const uint16_t start = mem.Read16(bda::At(bda::kKbdStart));
  const bool was_enabled = m_.InterruptsEnabled();
  m_.Cli();
  mem.Write16(bda::At(bda::kKbdHead), start);
  mem.Write16(bda::At(start), kF11);
  mem.Write16(bda::At(bda::kKbdTail), uint16_t(start + 2));
  m_.Sti();
  Regs q = Scratch(m_);
  q.ax = 0x0100;
  m_.Int(0x16, q);
  if (q.zf()) {
    BiosHidesExtended = true;
  } else {
    BiosHidesExtended = false;
    m_.Cli();
    mem.Write16(bda::At(bda::kKbdHead), uint16_t(start + 2));
    mem.Write16(bda::At(bda::kKbdTail), uint16_t(start + 2));
    m_.Sti();
  }
  if (!was_enabled) m_.Cli();
}

void Remapper::RestoreRemapHooks() {
  if (RemapRestored) return;
  SetVector(m_, 0x09, PreviousKeyboardHandler);
  SetVector(m_, 0x16, PreviousKeyServiceHandler);
  RemapRestored = 1;
}

// Interrupts stay off so that no keystroke moves the tail between reading and writing it. With a
// buffer from 1Eh to 3Eh, a tail of 3Ch wraps to 1Eh; if the head is there too, the buffer is full
// and the code is dropped.
void Remapper::StuffKey(uint16_t code) {
  pc::Memory& mem = m_.mem();
  const bool was_enabled = m_.InterruptsEnabled();
  m_.Cli();
  const uint16_t start = mem.Read16(bda::At(bda::kKbdStart)), end = mem.Read16(bda::At(bda::kKbdEnd));
  const uint16_t tail = mem.Read16(bda::At(bda::kKbdTail));
  uint16_t next = uint16_t(tail + 2);
  if (next == end) next = start;
  if (next != mem.Read16(bda::At(bda::kKbdHead))) {
    mem.Write16(bda::At(tail), code);
    mem.Write16(bda::At(bda::kKbdTail), next);
  }
  if (was_enabled) m_.Sti();
}

// Remapping waits until no Shift, Ctrl or Alt key has been seen down once, then stays armed.
bool Remapper::Armed() {
  const uint8_t flags = m_.mem().Read8(bda::At(bda::kShiftFlags));
  if ((flags & (kShifts | kCtrl | kAlt)) == 0) RemapArmed = 1;
  return RemapArmed == 1;
}

pc::Exit Remapper::PassOn(Regs& r) {
  m_.CallAsInterrupt(PreviousKeyboardHandler, r);
  return pc::Exit::Iret();
}

// The previous handler never sees this key, so the keyboard is acknowledged here by pulsing bit 7
// of port 61h, and the interrupt controller by the 20h command. Interrupts go off first so that
// the next key cannot nest before the IRET.
pc::Exit Remapper::Produce(uint16_t code) {
  StuffKey(code);
  const uint8_t control = m_.In(0x61);
  m_.Out(0x61, uint8_t(control | 0x80));
  m_.Out(0x61, control);
  m_.Cli();
  m_.Out(0x20, 0x20);
  return pc::Exit::Iret();
}

pc::Exit Remapper::StandardKeyboard(Regs& r) {
  m_.Sti();
  if (RemapOn == 0 || !Armed()) return PassOn(r);
  const uint8_t flags = m_.mem().Read8(bda::At(bda::kShiftFlags));
  const bool ctrl = flags & kCtrl, alt = flags & kAlt, shift = flags & kShifts;
  if (!ctrl && !alt) {
    if (m_.In(0x60) != kKeypad5) return PassOn(r);
    const bool num_lock = flags & kNumLock;
    // Shift reverses Num Lock, so the key is no digit when both are on or both are off.
    if (num_lock == shift) return Produce(kKeypad5Code);
    return PassOn(r);
  }
  if (ctrl && alt) return PassOn(r);
  // Only left Shift with Alt is left alone; Alt with right Shift still uses the table.
  if ((flags & (kShifts | kCtrl | kAlt)) == (kAlt | kLeftShift)) return PassOn(r);
  const uint8_t scan = m_.In(0x60);
  // Key releases have bit 7 set, so they also go to the previous handler here.
  if (scan > kLastRemapScan) return PassOn(r);
  const std::optional<RemapRow> row = RemapRowOf(scan);
  if (!row) return PassOn(r);
  const uint16_t code = alt ? row->with_alt : row->with_ctrl;
  if (code == kNoCode) return PassOn(r);
  return Produce(code);
}

pc::Exit Remapper::EnhancedKeyboardHandler(Regs& r) {
  m_.Sti();
  if (RemapOn == 0 || !Armed()) return PassOn(r);
  const uint8_t flags = m_.mem().Read8(bda::At(bda::kShiftFlags));
  // Only Alt by itself counts here, and only from scan 37h up: Alt with 48h gives 9800h, while Alt
  // with 0Fh is passed on.
  if ((flags & (kShifts | kCtrl | kAlt)) != kAlt) return PassOn(r);
  const uint8_t scan = m_.In(0x60);
  if (scan < 0x37 || scan > kLastRemapScan) return PassOn(r);
  const std::optional<RemapRow> row = RemapRowOf(scan);
  if (!row || row->with_alt == kNoCode) return PassOn(r);
  return Produce(row->with_alt);
}

pc::Exit Remapper::KeyService(Regs& r) {
  m_.Sti();
  const uint16_t entry_flags = r.flags;
  const uint8_t function = r.ah();
  if (RemapOn && (RemapEnhanced || BiosHidesExtended) && (function == 0x00 || function == 0x01)) {
    r.set_ah(function == 0x00 ? 0x10 : 0x11);
    m_.CallAsInterrupt(PreviousKeyServiceHandler, r);
    const bool key = function == 0x00 || !r.zf();
    // The enhanced functions mark the separate cursor keys with E0h: 48E0h becomes 4800h, as old
    // callers expect. With AH zero, E0h is a typed character and stays.
    if (key && r.ah() != 0 && r.al() == 0xE0) r.set_al(0x00);
    const bool zf = r.zf();
    // Retf2 drops the flags word pushed by the INT, so the caller gets these flags: its own, with
    // only ZF replaced for the status call.
    r.flags = entry_flags;
    if (function == 0x01) r.set_zf(zf);
    return pc::Exit::Retf2();
  }
  m_.CallAsInterrupt(PreviousKeyServiceHandler, r);
  const bool zf = r.zf();
  r.flags = entry_flags;
  r.set_zf(zf);
  return pc::Exit::Retf2();
}

}  // namespace resident
