// InitMacros, the delay unit's calibration, and the operations that span
// the table and the recorder.
#include "macro/engine.h"

#include <algorithm>

#include "pc/abi/bda.h"

namespace macro {

namespace {
constexpr uint16_t kLoopLength = 55;  // iterations of one calibration run
// One iteration of the busy loop is taken to cost one timer input cycle.
constexpr pc::Cycles kCyclesPerIteration = 1;
// A tick count that does not move within this time means no timer runs.
constexpr pc::Cycles kGiveUpCycles = 4 * pc::kTickCycles;
constexpr uint32_t kKeyListBufferBytes = uint32_t(pc::Memory::KeyListBytes(MaxMacroKeys));
}  // namespace

MacroEngine::MacroEngine(resident::Runtime& runtime, pc::RoutineArena& routines,
                         resident::HookRegistry& registry)
    : table(runtime.ctx.machine, runtime.ctx.heap),
      runtime_(runtime),
      m_(runtime.ctx.machine),
      heap_(runtime.ctx.heap),
      routines_(routines),
      registry_(registry) {
  table.before_release = [this](FarPtr list, uint32_t bytes) { MovePlaybackOutOf(list, bytes); };
}

void MacroEngine::InitMacros() {
  if (initialised_) return;
  PreviousHandler = resident::GetVector(m_, 0x16);
  CalibrateDelayUnit();
  widths.Build();
  Recording = Playing = PlaybackEnabled = false;
  bool ok = table.Create();
  if (ok && RecordBuffer.IsNull()) {
    const std::optional<FarPtr> record = heap_.AllocateParagraphs(kKeyListBufferBytes);
    const std::optional<FarPtr> rest = heap_.AllocateParagraphs(kKeyListBufferBytes);
    ok = record && rest;
    if (ok) {
      RecordBuffer = *record;
      rest_buffer_ = *rest;
    }
  }
  if (ok) {
    table.Clear();
    m_.mem().WriteKeyList(RecordBuffer, {});
    if (hook_.IsNull())
      hook_ = routines_.Add("macro engine keyboard hook", [this](Regs& r) { return KeyboardServiceHook(r); });
    ok = registry_.HookVector(0x16, kHookEntry, hook_);
  }
  initialised_ = ok;
  if (!ok) {
    WriteStdout("Error in InitMacros\r\n");
    runtime_.Exit(1);
  }
}

// Counts runs of the 55-iteration loop over one timer tick, with
// interrupts enabled so the tick count moves; the runs are machine waits.
void MacroEngine::CalibrateDelayUnit() {
  const pc::FarPtr tick = pc::bda::At(pc::bda::kTickCount);
  pc::Memory& mem = m_.mem();
  const bool was_enabled = m_.InterruptsEnabled();
  m_.Sti();
  const pc::Cycles run = kLoopLength * kCyclesPerIteration;
  pc::Cycles waited = 0;
  const uint16_t before = mem.Read16(tick);
  while (mem.Read16(tick) == before && waited < kGiveUpCycles) {
    m_.Sleep(run);
    waited += run;
  }
  const uint16_t start = mem.Read16(tick);
  uint32_t runs = 0;
  while (mem.Read16(tick) == start && runs * run < kGiveUpCycles) {
    m_.Sleep(run);
    ++runs;
  }
  DelayUnit = uint16_t(std::min<uint32_t>(runs, 0xFFFF));
  if (!was_enabled) m_.Cli();
}

void MacroEngine::WaitPlaybackDelay() {
  if (PlaybackDelay == 0) return;
  // The busy wait of PlaybackDelay rounds of DelayUnit iterations, as one
  // machine wait. Interrupts stay enabled meanwhile, so the BIOS clock keeps
  // every tick.
  const bool was_enabled = m_.InterruptsEnabled();
  m_.Sti();
  m_.Sleep(pc::Cycles(PlaybackDelay) * DelayUnit * kCyclesPerIteration);
  if (!was_enabled) m_.Cli();
}

void MacroEngine::DeleteAllMacros() {
  for (uint16_t slot = 1; slot <= MaxMacros; ++slot) {
    const KeyCode trigger = table.SlotTrigger(slot);
    if (trigger != pc::kNoKey) table.DeleteMacro(trigger);
  }
  if (!RecordBuffer.IsNull()) m_.mem().WriteKeyList(RecordBuffer, {});
}

void MacroEngine::StartRecording() {
  WithInterruptsHeldOff(m_, [&] {
    Recording = true;
    m_.mem().WriteKeyList(RecordBuffer, {});
  });
}

void MacroEngine::PlayKeyList(FarPtr list) {
  if (list.IsNull()) return;
  WithInterruptsHeldOff(m_, [&] {
    PlaybackPosition = list.Plus(2);
    Playing = true;
  });
}

void MacroEngine::Append(KeyCode key) {
  pc::Memory& mem = m_.mem();
  const uint16_t count = mem.Read16(RecordBuffer);
  if (count >= MaxMacroKeys) return;  // the recording keeps its first 1000 keys
  mem.Write16(RecordBuffer.Plus(2 * (count + 1)), key);
  mem.Write16(RecordBuffer.Plus(2 * (count + 2)), pc::kNoKey);
  mem.Write16(RecordBuffer, uint16_t(count + 1));
}

void MacroEngine::MovePlaybackOutOf(FarPtr list, uint32_t bytes) {
  const uint32_t at = PlaybackPosition.Linear(), from = list.Linear();
  if (!Playing || at < from || at >= from + bytes) return;
  WithInterruptsHeldOff(m_, [&] {
    pc::Memory& mem = m_.mem();
    uint16_t n = 0;
    // The keys not played yet, and the terminator.
    for (FarPtr p = PlaybackPosition; n <= MaxMacroKeys; p = p.Plus(2), ++n) {
      const KeyCode k = mem.Read16(p);
      mem.Write16(rest_buffer_.Plus(2 * n), k);
      if (k == pc::kNoKey) break;
    }
    if (n > MaxMacroKeys) mem.Write16(rest_buffer_.Plus(2 * MaxMacroKeys), pc::kNoKey);
    PlaybackPosition = rest_buffer_;
  });
}

void MacroEngine::WriteStdout(std::string_view text) {
  const std::optional<FarPtr> buffer = heap_.Allocate(uint32_t(text.size()));
  if (!buffer) return;
  m_.mem().WriteBytes(*buffer, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  Regs q = m_.CallerRegs();
  q.ax = 0x4000;  // write to a handle
  q.bx = 1;       // standard output
  q.cx = uint16_t(text.size());
  q.ds = buffer->segment;
  q.dx = buffer->offset;
  m_.Int(0x21, q);
  heap_.Free(*buffer, uint32_t(text.size()));
}

}  // namespace macro
