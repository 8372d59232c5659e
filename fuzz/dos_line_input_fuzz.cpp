// DOS buffered line input (function 0Ah) on arbitrary key words and buffer
// sizes: the line it returns fits the buffer, ends with a carriage return,
// and nothing beyond the buffer changes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pc/bios/keyboard_buffer.h"
#include "pc/pc.h"

namespace {

constexpr pc::FarPtr kBuffer{0x2000, 0};
constexpr size_t kGuard = 64;  // bytes past the buffer that must stay as they are
constexpr uint8_t kCanary = 0xA5;
constexpr uint16_t kEnter = 0x1C0D;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t capacity = data[0];   // byte 0 of the buffer
  const uint8_t previous = data[1];   // byte 1: the template's length
  std::vector<uint16_t> keys;
  for (size_t i = 2; i + 1 < size; i += 2) keys.push_back(uint16_t(data[i] | (data[i + 1] << 8)));

  pc::PcConfig cfg;
  cfg.ems = cfg.mouse = cfg.spooler = false;
  pc::Pc pc(cfg);
  bool done = false;
  pc.Boot([&](pc::Machine& m) {
    pc::Regs r;
    r.ss = 0x0800;
    r.sp = 0x1000;
    r.flags = pc::flag::Reserved | pc::flag::Interrupt;
    pc::Machine::Context scope(m, r);
    pc::Memory& mem = m.mem();
    mem.Fill(kBuffer, 2 + 255 + kGuard, kCanary);
    mem.Write8(kBuffer, capacity);
    mem.Write8(kBuffer.Plus(1), previous);
    pc::KeyboardBuffer buffer(mem);
    size_t next = 0;
    while (next < keys.size()) {
      // At most a bufferful of keys, the last one Enter, so every call returns.
      for (int n = 0; n < 12 && next < keys.size(); ++n) buffer.Put(keys[next++]);
      buffer.Put(kEnter);
      while (!buffer.Empty()) {
        pc::Regs q = r;
        q.ax = 0x0A00;
        q.ds = kBuffer.segment;
        q.dx = kBuffer.offset;
        m.Int(0x21, q);
        if (capacity == 0) {
          buffer.Flush();
          break;
        }
        const uint8_t count = mem.Read8(kBuffer.Plus(1));
        Check(count < capacity);
        Check(mem.Read8(kBuffer.Plus(2 + count)) == 0x0D);
        for (size_t i = 2 + size_t(capacity); i < 2 + 255 + kGuard; ++i) Check(mem.Read8(kBuffer.Plus(int32_t(i))) == kCanary);
      }
    }
    done = true;
  });
  const pc::GuestState s = pc.machine().RunUntilIdle(60000);
  Check(s == pc::GuestState::Off && done);
  return 0;
}
