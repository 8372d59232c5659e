// Real x86 code in the machine, as ratios to native code:
//   BM_IntFromX86: INT 21h from x86 code to a native routine and back,
//     against the same call made natively (counter "ratio" = x86 ÷ native,
//     per call, "x86_ns" and "native_ns").
//   BM_IdleInInt16 / BM_StatusPolling / BM_BusyPolling: the share of a
//     host core (counter "core_percent", process CPU time over wall time) a
//     real-clock PC costs while an x86 program waits in INT 16h, polls the
//     keyboard status (INT 16h 01h), or polls the BIOS keyboard buffer in a
//     loop of its own, for half a second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "pc/cpu/x86emu_cpu.h"
#include "pc/dos/dos.h"
#include "pc/harness/harness.h"
#include "pc/harness/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsSince(Clock::time_point t) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
}

void BM_IntFromX86(benchmark::State& state) {
  pc::Machine m;
  m.InstallCpu(pc::cpu::MakeX86emuCpu, pc::CpuRate{1, 1});
  m.SetCodeMemory([](pc::FarPtr at) { return at.segment == 0x2000; });
  auto dos = m.Register(pc::FarPtr{0x0080, 0x0400}, "dos", "INT 21h", [](pc::Regs& r) {
    r.ax = 0x1606;
    return pc::Exit::Iret();
  });
  m.SetVector(0x21, pc::FarPtr{0x0080, 0x0400});
  constexpr uint16_t kCalls = 10000;
  // mov cx,kCalls; l: mov ah,30h; int 21h; loop l; retf
  m.mem().WriteBytes(pc::FarPtr{0x2000, 0}, std::vector<uint8_t>{0xB9, uint8_t(kCalls), uint8_t(kCalls >> 8), 0xB4,
                                                                   0x30, 0xCD, 0x21, 0xE2, 0xFA, 0xCB});
  double x86_ns = 0, native_ns = 0;
  uint64_t rounds = 0;
  for (auto _ : state) {
    pc::Regs r;
    r.ss = 0x0800;
    r.sp = 0x1000;
    auto t = Clock::now();
    m.CallFar(pc::FarPtr{0x2000, 0}, r);
    x86_ns += NsSince(t);
    t = Clock::now();
    for (uint16_t i = 0; i < kCalls; ++i) {
      pc::Regs q = r;
      q.ax = 0x3000;
      m.Int(0x21, q);
      benchmark::DoNotOptimize(q.ax);
    }
    native_ns += NsSince(t);
    ++rounds;
  }
  state.counters["x86_ns"] = x86_ns / double(rounds * kCalls);
  state.counters["native_ns"] = native_ns / double(rounds * kCalls);
  state.counters["ratio"] = x86_ns / native_ns;
}
BENCHMARK(BM_IntFromX86)->Unit(benchmark::kMillisecond);

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Boots a real-clock PC that runs the .COM `code` from its drive, lets it
// run for a moment, then measures the core share over half a second.
void CoreShare(benchmark::State& state, const std::vector<uint8_t>& code) {
  double percent = 0;
  int runs = 0;
  for (auto _ : state) {
    const pc::TempDir drive{"x86_bench"};
    std::ofstream(drive / "PROG.COM", std::ios::binary)
        .write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    pc::PcConfig cfg;
    cfg.clock = pc::ClockMode::RealTime;
    cfg.drives['C'] = pc::DriveConfig{drive.path()};
    pc::Harness run(cfg);
    run.Boot([&run](pc::Machine&) {
      pc::dos::Dos* dos = run.pc().Find<pc::dos::Dos>();
      dos->StartProgram("C:\\PROG.COM", "");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cpu0 = ProcessCpuSeconds();
    const auto t = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    percent += 100.0 * (ProcessCpuSeconds() - cpu0) / (NsSince(t) / 1e9);
    ++runs;
    run.PowerOff();
  }
  state.counters["core_percent"] = percent / runs;
}

void BM_IdleInInt16(benchmark::State& state) {
  CoreShare(state, {0xB4, 0x00, 0xCD, 0x16, 0xC3});  // mov ah,0; int 16h; ret
}
BENCHMARK(BM_IdleInInt16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatusPolling(benchmark::State& state) {
  CoreShare(state, {0xB4, 0x01, 0xCD, 0x16,  // l: mov ah,1; int 16h
                    0x74, 0xFA,              // jz l
                    0xC3});
}
BENCHMARK(BM_StatusPolling)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BusyPolling(benchmark::State& state) {
  // Compares the buffer's head and tail at 0040:001Ah until a key comes.
  CoreShare(state, {0xB8, 0x40, 0x00, 0x8E, 0xD8,  // mov ax,40h; mov ds,ax
                    0xA1, 0x1A, 0x00,              // l: mov ax,[1Ah]
                    0x3B, 0x06, 0x1C, 0x00,        // cmp ax,[1Ch]
                    0x74, 0xF7,                    // je l
                    0xC3});
}
BENCHMARK(BM_BusyPolling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
