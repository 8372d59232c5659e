// Speed of the x86 CPU in millions of instructions per second (counter
// "MIPS"), on a loop of register arithmetic and on a loop that copies
// bytes through memory. Each iteration runs one slice of a million
// instructions of an endless loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pc/cpu/x86emu_cpu.h"

namespace {

constexpr uint64_t kSlice = 1'000'000;

struct NoDevices : pc::cpu::CpuHost {
  bool SoftwareInterrupt(uint8_t, pc::Regs&) override { return false; }
  bool InvalidOpcode(pc::Regs&) override { return false; }
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t, uint8_t) override {}
};

void RunLoop(benchmark::State& state, const std::vector<uint8_t>& code) {
  auto memory = std::make_unique<pc::Memory>();
  memory->WriteBytes(pc::FarPtr{0x1000, 0}, code);
  NoDevices host;
  auto cpu = pc::cpu::MakeX86emuCpu(*memory, host);
  pc::Regs r;
  r.cs = r.ds = r.es = r.ss = 0x1000;
  r.sp = 0xFFFE;
  r.si = 0x4000, r.di = 0x8000;
  cpu->set_regs(r);
  uint64_t executed = 0;
  for (auto _ : state) executed += cpu->Run(kSlice).executed;
  state.counters["MIPS"] = benchmark::Counter(double(executed) / 1e6, benchmark::Counter::kIsRate);
}

void BM_RegisterLoop(benchmark::State& state) {
  RunLoop(state, {
                     0x01, 0xD8,  // add ax,bx
                     0x31, 0xC2,  // xor dx,ax
                     0xD1, 0xC3,  // rol bx,1
                     0x41,        // inc cx
                     0xEB, 0xF7,  // jmp to the add
                 });
}
BENCHMARK(BM_RegisterLoop)->Unit(benchmark::kMillisecond);

void BM_MemoryLoop(benchmark::State& state) {
  RunLoop(state, {
                     0x8A, 0x04,  // mov al,[si]
                     0x88, 0x05,  // mov [di],al
                     0x46,        // inc si
                     0x47,        // inc di
                     0xAC,        // lodsb
                     0xAA,        // stosb
                     0xEB, 0xF6,  // jmp to the first mov
                 });
}
BENCHMARK(BM_MemoryLoop)->Unit(benchmark::kMillisecond);

}  // namespace
