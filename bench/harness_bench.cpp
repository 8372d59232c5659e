// Host CPU used while a real-time guest waits 10 s for a key, as a
// percentage of one core (counter "cpu_percent"; expected well under 1).
// One guest waits in INT 16h function 00h, the other polls function 01h in
// a tight loop, as many DOS programs do.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "pc/harness/guests.h"
#include "pc/harness/harness.h"

namespace {

constexpr auto kIdleTime = std::chrono::seconds(10);

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void PollingGuest(pc::Machine& m) {
  pc::Regs r = pc::GuestRegs();
  pc::Machine::Context c(m, r);
  for (;;) {
    pc::Regs q = r;
    q.ax = 0x0100;
    m.Int(0x16, q);
  }
}

void MeasureIdle(benchmark::State& state, std::function<void(pc::Machine&)> guest) {
  for (auto _ : state) {
    pc::PcConfig config;
    config.clock = pc::ClockMode::RealTime;
    pc::Harness h(config);
    h.Boot(guest);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it settle into its wait
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kIdleTime);
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    h.PowerOff();
  }
}

void BM_RealTimeGuestWaitingForKey(benchmark::State& state) {
  std::vector<uint16_t> keys;
  MeasureIdle(state, pc::KeyReaderGuest(0x00, keys));
}
BENCHMARK(BM_RealTimeGuestWaitingForKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RealTimeGuestPollingForKey(benchmark::State& state) { MeasureIdle(state, PollingGuest); }
BENCHMARK(BM_RealTimeGuestPollingForKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
