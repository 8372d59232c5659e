/*
 * Each method loads a register set, issues its DOS function through Call and reads the answer from
 * the returned carry flag and registers. Paths and the EXEC data are first written to one buffer,
 * taken from the program heap at construction and shared, so a later call overwrites what an
 * earlier one left there.
 */
#include "helpkit/extractor_dos.h"

#include "pc/abi/dos_layouts.h"

namespace helpkit {
namespace {
// Buffer layout: a path, a command tail, the EXEC parameter block.
constexpr uint16_t kPath = 0, kTail = 0x80, kBlock = 0x100, kBufferBytes = 0x120;
}  // namespace

ExtractorDos::ExtractorDos(pc::dos::ProgramContext& ctx) : ctx_(ctx), buffer_(*ctx.HeapAlloc(kBufferBytes)) {}

pc::Regs ExtractorDos::Call(pc::Regs q) { return ctx_.CallDos(q); }

uint8_t ExtractorDos::ReadKey() {
  pc::Regs q;
  q.ax = 0x0800;
  return Call(q).al();
}

bool ExtractorDos::SetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
  pc::Regs q;
  q.ax = 0x5701;
  q.bx = handle;
  q.cx = time;
  q.dx = date;
  return !Call(q).cf();
}

bool ExtractorDos::MakeDir(std::string_view name) {
  // At most 127 characters and the closing zero, so the path ends before the tail area at 80h.
  ctx_.machine.mem().WriteAsciiz(buffer_.Plus(kPath), name.substr(0, 0x7F));
  pc::Regs q;
  q.ax = 0x3900;
  q.ds = buffer_.segment;
  q.dx = uint16_t(buffer_.offset + kPath);
  if (!Call(q).cf()) return true;
  // DOS says "access denied" for a name that exists: fine if it is a folder.
  q = {};
  q.ax = 0x4300;
  q.ds = buffer_.segment;
  q.dx = uint16_t(buffer_.offset + kPath);
  q = Call(q);
  return !q.cf() && (q.cx & 0x10);
}

std::optional<std::string> ExtractorDos::Environment(std::string_view name) const {
  return ctx_.Environment(name);
}

void ExtractorDos::ShrinkToHeap() {
  pc::Regs q;
  q.ax = 0x4A00;
  q.es = ctx_.psp;
  // DOS wants the size to keep in paragraphs from the PSP: with the PSP at 1000h and the heap
  // pointer at 1800h, 800h paragraphs stay.
  q.bx = uint16_t(ctx_.heap_ptr.segment - ctx_.psp);
  if (!Call(q).cf()) ctx_.heap_end = ctx_.heap_ptr;
}

uint8_t ExtractorDos::Exec(std::string_view path, std::string_view tail) {
  pc::Memory& mem = ctx_.machine.mem();
  mem.WriteAsciiz(buffer_.Plus(kPath), path.substr(0, 0x7F));
  const pc::FarPtr t = buffer_.Plus(kTail);
  // The count byte, at most 126 characters and the carriage return, which the count leaves out,
  // fill the 128-byte tail area exactly.
  const std::string_view cut = tail.substr(0, 0x7E);
  mem.Write8(t, uint8_t(cut.size()));
  for (size_t i = 0; i < cut.size(); ++i) mem.Write8(t.Plus(int32_t(1 + i)), uint8_t(cut[i]));
  mem.Write8(t.Plus(int32_t(1 + cut.size())), 0x0D);
  // Parameter block: environment (0 = the parent's), tail, two FCBs.
  const pc::FarPtr block = buffer_.Plus(kBlock);
  pc::abi::WriteExecBlock(mem, block, 0, t, pc::FarPtr{}, pc::FarPtr{});
  pc::Regs q;
  q.ax = 0x4B00;
  q.ds = buffer_.segment;
  q.dx = uint16_t(buffer_.offset + kPath);
  q.es = block.segment;
  q.bx = block.offset;
  q = Call(q);
  return q.cf() ? q.al() : 0;
}

}  // namespace helpkit
