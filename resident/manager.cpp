/*
 * Turns the running program into a resident one and takes it out again. Start empties the module
 * record, captures the DOS state, installs the hooks and leaves pop-ups disabled. Both keep calls
 * end in one shared request, which comes back only when refused. Unload first checks that the
 * vectors still hold the program's handlers, then gives back hooks, module link, file handles and
 * memory in that order.
 */
#include "resident/manager.h"

#include "pc/abi/dos_layouts.h"

#include <set>

namespace resident {

namespace {
// What an old resident desktop program leaves before its timer handler, and
// the instruction pair in that handler that keeps other programs from
// popping up; patching the jump after it makes the program tolerate us.
constexpr uint8_t kSideKickSignature[4] = {0x53, 0x4B, 0x42, 0x49};
constexpr uint8_t kSideKickCompare[4] = {0x8C, 0xCB, 0x3B, 0xC3};
constexpr uint8_t kRetf = 0xCB, kJe = 0x74, kJmpShort = 0xEB;
constexpr int kSideKickScanSteps = 101;
}  // namespace

namespace {
// The scheduler binds a reference to this byte while the manager is being constructed, so a null
// pointer has to stop the program here.
uint8_t& IoResultOf(Machine& m, const ProgramInfo& info) {
  if (!info.io_result) m.Fault("resident manager started without the run-time's I/O result");
  return *info.io_result;
}
}  // namespace

Manager::Manager(Machine& m, const ProgramInfo& info, HookRegistry& registry)
    : popups(m, *info.routines, dos, IoResultOf(m, info)),
      modules(m, info.module_record,
              info.routines->Add("do-nothing service entry", [](Regs&) { return pc::Exit::Iret(); })),
      m_(m),
      info_(info),
      registry_(registry) {}

void Manager::SideKickTest() {
  pc::Memory& mem = m_.mem();
  const FarPtr handler = GetVector(m_, 0x08);
  // The signature fills the four bytes from handler-4 to handler-1; a CBh at handler-5 rules the
  // match out.
  bool signature = mem.Read8(handler.Plus(-5)) != kRetf;
  for (int i = 0; i < 4; ++i) signature = signature && mem.Read8(handler.Plus(i - 4)) == kSideKickSignature[i];
  SideKickPresent = signature;
  if (!SideKickPresent) return;
  FarPtr pos = handler;
  for (int step = 0; step < kSideKickScanSteps; ++step) {
    bool match = true;
    for (int i = 0; i < 4; ++i) match = match && mem.Read8(pos.Plus(i)) == kSideKickCompare[i];
    if (match) {
      pos = pos.Plus(4);
      const uint8_t op = mem.Read8(pos);
      if (op == kJe || op == kJmpShort) {
        // Interrupts stay off during the write because the patched code belongs to a live timer
        // handler. The caller's interrupt state is put back afterwards, not simply switched on.
        const bool was_enabled = m_.InterruptsEnabled();
        m_.Cli();
        mem.Write8(pos, kJmpShort);
        if (was_enabled) m_.Sti();
        SideKickPresent = false;
      }
    }
    pos = pos.Plus(1);
  }
}

bool Manager::Start() {
  modules.EmptyRecord();
  // The capture and the hooks happen once. Capturing again with the hooks in place would record
  // the manager's own handlers as the previous ones.
  if (!ManagerReady) {
    SideKickTest();
    popups.Clear();
    CaptureDosState(m_, info_.psp, dos);
    if (!InstallHooks()) return false;
    ManagerReady = true;
  }
  popups.DisablePopups();
  return true;
}

uint16_t Manager::ParagraphsToKeep() const {
  // The extra paragraph covers the one the heap top points into: with the PSP at 2000h and the
  // heap top in segment 3000h, the result is 1001h.
  return uint16_t(info_.heap_top->segment - info_.psp + 1);
}

bool Manager::GoResident(uint16_t paragraphs, uint8_t return_code) {
  return KeepRequest(paragraphs, paragraphs, return_code);
}

bool Manager::GoResidentKernel(uint16_t kernel_paragraphs, uint16_t paragraphs, uint8_t return_code) {
  constexpr uint16_t kPspParagraphs = 0x10;
  if (kernel_paragraphs < kPspParagraphs || kernel_paragraphs > paragraphs) return false;
  return KeepRequest(kernel_paragraphs, paragraphs, return_code);
}

// The keep request for `keep_paragraphs`, with the heap bound at the end of
// `heap_paragraphs`; back only when refused, with everything as before.
bool Manager::KeepRequest(uint16_t keep_paragraphs, uint16_t heap_paragraphs, uint8_t return_code) {
  if (SideKickPresent) return false;
  const uint16_t top = m_.mem().Read16(FarPtr{info_.psp, 2});
  // The PSP word at offset 2 is the segment just past the program's memory, so the difference is
  // the block's size in paragraphs.
  const uint16_t available = uint16_t(top - info_.psp);
  if (heap_paragraphs < ParagraphsToKeep() || heap_paragraphs > available) return false;
  const FarPtr saved_heap_end = *info_.heap_end;
  *info_.heap_end = FarPtr{uint16_t(info_.psp + heap_paragraphs), 0};
  IsResident = true;
  for (uint8_t v : kStartupVectorList) SetVector(m_, v, (*info_.startup_vectors)[v]);
  Regs q = Scratch(m_);
  q.ax = uint16_t(0x3100 | return_code);
  q.dx = keep_paragraphs;
  m_.Int(0x21, q);
  *info_.heap_end = saved_heap_end;
  IsResident = false;
  return false;
}

bool Manager::Unload() {
  bool safe = IsResident;
  std::set<uint8_t> examined;
  for (int entry = HookRegistry::kEntries; entry >= 1; --entry) {
    const HookEntry& e = registry_.Entry(entry);
    if (!e.InUse) continue;
    const FarPtr current = GetVector(m_, e.Vector);
    // Entries run from high to low, so the first one met for a vector is its latest hook and must
    // match the current handler. Lower entries for that vector are covered by our own later hook
    // and are not compared. Vector 05h is exempt.
    if (e.Vector != 0x05 && current != e.OwnHandler && !examined.contains(e.Vector)) safe = false;
    examined.insert(e.Vector);
  }
  if (!safe) return false;
  popups.DisablePopups();
  ManagerReady = false;
  registry_.UnhookAll();
  modules.UnregisterModule();
  for (uint16_t handle = 0; handle <= 19; ++handle) {
    Regs q = Scratch(m_);
    q.ax = 0x3E00;
    q.bx = handle;
    m_.Int(0x21, q);
  }
  // Both segments are read into the list before the loop starts, so the environment segment is
  // fetched from the PSP before either block is freed.
  for (uint16_t block : {m_.mem().Read16(FarPtr{info_.psp, offsetof(pc::abi::Psp, env)}), info_.psp}) {
    Regs q = Scratch(m_);
    q.ax = 0x4900;
    q.es = block;
    m_.Int(0x21, q);
  }
  return true;
}

}  // namespace resident
