// The macro engine's costs on the host, as ratios:
//
// - one INT 16h read of a plain key through the engine's hook, against the
//   same read straight from the BIOS (counter "ratio" of BM_ReadThroughHook
//   over BM_ReadFromBios; goal at most 1.5), and the same read with the
//   hook's own work done by hand and no hook (counter "floor": a status
//   call, a scan of a full table, the read), and two parts of that floor
//   against the read: a status call alone ("status") and an INT of a routine
//   that does nothing ("call", the machine's own cost of a routine call);
// - one trigger lookup that scans a full table of 100 triggers in PC memory
//   and finds nothing, against a plain scan of 100 words in host memory;
// - the macro editor's cost per key press on lists of 100 and 1000 keys
//   (moving right through the list, and typing in its middle): per key it
//   stays flat for moves and grows at most linearly with the list for typing.
//
// The reads run on the guest thread of a booted PC; before each read a key
// word is put into the BIOS keyboard buffer directly (the same cost on both
// sides), so every read finds a key waiting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>

#include "macro/editor.h"
#include "macro/engine.h"
#include "pc/abi/bda.h"
#include "pc/harness/guests.h"
#include "pc/harness/harness.h"

namespace {

using pc::FarPtr;
namespace bda = pc::bda;

constexpr int kReads = 200000;
constexpr uint16_t kProgramSegment = 0x2000;

// A key word at the tail of the BIOS keyboard buffer.
void PutKey(pc::Memory& mem, uint16_t key) {
  const uint16_t tail = mem.Read16(bda::At(bda::kKbdTail));
  mem.Write16(bda::At(tail), key);
  uint16_t next = uint16_t(tail + 2);
  if (next >= mem.Read16(bda::At(bda::kKbdEnd))) next = mem.Read16(bda::At(bda::kKbdStart));
  mem.Write16(bda::At(bda::kKbdTail), next);
}

// The hook's trigger scan over a full table in PC memory.
struct FullTable {
  std::unique_ptr<pc::Machine> m = std::make_unique<pc::Machine>();
  FarPtr org{0x2000, 0}, top = org, end{0x3000, 0};
  pc::dos::ProgramHeap heap{m->mem(), org, top, end};
  macro::MacroTable table{*m, heap};
  FullTable() {
    table.Create();
    const FarPtr list{0x6000, 0};
    m->mem().WriteKeyList(list, std::array<pc::KeyCode, 1>{0x1E61});
    for (uint16_t t = 1; t <= macro::MaxMacros; ++t) table.StoreMacro(uint16_t(0x6800 + t), list, "");
  }
};

// How a read is made: straight from the BIOS, through the hook, or as the
// hook's own work done by hand with no hook installed (a status call, a
// scan of a full table, the read): the floor of the hook's cost, whatever
// a routine call costs in the machine. Two parts of that floor on their
// own: the status call alone, and an INT of a routine that does nothing
// (the machine's cost of a routine call).
enum class Read { FromBios, ThroughHook, HooksWorkByHand, StatusOnly, EmptyRoutine };

// Host seconds per read of kReads reads.
double SecondsPerRead(Read how) {
  const bool with_hook = how == Read::ThroughHook;
  std::unique_ptr<FullTable> table;
  if (how == Read::HooksWorkByHand) table = std::make_unique<FullTable>();
  double seconds = 0;
  pc::Harness h;
  h.Boot([&](pc::Machine& m) {
    pc::Regs r = pc::GuestRegs();
    pc::Machine::Context c(m, r);
    auto ctx = std::make_shared<pc::dos::ProgramContext>(m, kProgramSegment);
    ctx->heap_org = ctx->heap_ptr = FarPtr{uint16_t(kProgramSegment + 0x10), 0};
    ctx->heap_end = FarPtr{uint16_t(kProgramSegment + 0x1000), 0};
    pc::RoutineArena arena(m, *ctx->HeapAlloc(64), 64, "BENCH");
    m.SetVector(0x60, arena.Add("nothing", [](pc::Regs&) { return pc::Exit::Iret(); }));
    resident::Runtime runtime(*ctx, arena);
    resident::HookRegistry registry(m);
    macro::MacroEngine engine(runtime, arena, registry);
    if (with_hook) {
      engine.InitMacros();
      engine.EnableMacros();
      // A full table, none of whose triggers is the key read.
      const FarPtr list = *ctx->heap.Allocate(6);
      m.mem().WriteKeyList(list, std::array<pc::KeyCode, 1>{0x1E61});
      for (uint16_t t = 1; t <= macro::MaxMacros; ++t) engine.StoreMacro(uint16_t(0x6800 + t), list, "");
    }
    const auto start = std::chrono::steady_clock::now();
    if (how == Read::StatusOnly || how == Read::EmptyRoutine) {
      PutKey(m.mem(), 0x1E61);  // a key waiting for every status call
      for (int i = 0; i < kReads; ++i) {
        pc::Regs q = r;
        q.ax = 0x0100;
        m.Int(how == Read::StatusOnly ? 0x16 : 0x60, q);
        benchmark::DoNotOptimize(q.ax);
      }
    }
    for (int i = 0; how != Read::StatusOnly && how != Read::EmptyRoutine && i < kReads; ++i) {
      PutKey(m.mem(), 0x1E61);
      pc::Regs q = r;
      if (table) {
        q.ax = 0x0100;
        m.Int(0x16, q);
        benchmark::DoNotOptimize(table->table.ScanForTrigger(q.ax));
      }
      q.ax = 0x0000;
      m.Int(0x16, q);
      benchmark::DoNotOptimize(q.ax);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReads;
    for (;;) m.WaitForEvent();
  });
  h.PowerOff();
  return seconds;
}

void BM_ReadFromBios(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(SecondsPerRead(Read::FromBios));
}
BENCHMARK(BM_ReadFromBios)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(3);

// The ratio takes the fastest of a few runs on each side (the machine is
// shared); "floor" is the hook's own work done by hand against the BIOS
// read, "status" the status call alone and "call" an INT of an empty routine
// against it.
void BM_ReadThroughHook(benchmark::State& state) {
  double hook = 1, bios = 1, by_hand = 1, status = 1, call = 1;
  for (auto _ : state) {
    hook = bios = by_hand = status = call = 1;
    for (int run = 0; run < 5; ++run) {
      hook = std::min(hook, SecondsPerRead(Read::ThroughHook));
      bios = std::min(bios, SecondsPerRead(Read::FromBios));
      by_hand = std::min(by_hand, SecondsPerRead(Read::HooksWorkByHand));
      status = std::min(status, SecondsPerRead(Read::StatusOnly));
      call = std::min(call, SecondsPerRead(Read::EmptyRoutine));
    }
    state.SetIterationTime(hook);
  }
  state.counters["ratio"] = hook / bios;
  state.counters["floor"] = by_hand / bios;
  state.counters["status"] = status / bios;
  state.counters["call"] = call / bios;
}
BENCHMARK(BM_ReadThroughHook)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(1);


// Seconds per call of f, over n calls.
template <class F>
double Time(int n, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

// A scan that finds nothing, over the table (time shown) and over 100 words
// in host memory (counter "ratio" = table scan / plain scan).
void BM_TriggerScan(benchmark::State& state) {
  FullTable t;
  std::array<uint16_t, 100> words{};
  for (uint16_t i = 0; i < 100; ++i) words[i] = uint16_t(0x6801 + i);
  pc::KeyCode key = 0x1E61;
  double table = 1, plain = 1;
  for (auto _ : state) {
    table = plain = 1;
    for (int run = 0; run < 5; ++run) {
      table = std::min(table, Time(200000, [&] {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(t.table.ScanForTrigger(key));
      }));
      plain = std::min(plain, Time(200000, [&] {
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(words.data());
        int found = 0;
        for (int i = 99; i >= 0; --i)
          if (words[size_t(i)] == key) {
            found = i + 1;
            break;
          }
        benchmark::DoNotOptimize(found);
      }));
    }
    state.SetIterationTime(table);
  }
  state.counters["ratio"] = table / plain;
}
BENCHMARK(BM_TriggerScan)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(1);

// A bare machine whose INT 16h answers from a key script, with a screen
// unit writing straight into video memory, for the editor alone.
struct EditorRig {
  pc::Machine m;
  pc::Regs r;
  std::optional<pc::Machine::Context> context;
  pc::RoutineArena rom{m, FarPtr{0xF000, 0xE000}, 64, "bench rom"};
  pc::RoutineArena arena{m, FarPtr{0x1000, 0}, 64, "bench"};
  FarPtr org{0x2000, 0}, top = org, end{0x3000, 0};
  pc::dos::ProgramHeap heap{m.mem(), org, top, end};
  screen::Screen s{m, arena};
  macro::KeyTextWidths widths;
  std::deque<pc::KeyCode> keys;

  EditorRig() {
    r.ss = 0x0800;
    r.sp = 0x1000;
    r.flags = pc::flag::Interrupt;
    context.emplace(m, r);
    m.mem().Write8(FarPtr{0xF000, 0xFF53}, pc::kIretOpcode);
    for (int v = 0; v < 256; ++v) m.SetVector(uint8_t(v), FarPtr{0xF000, 0xFF53});
    m.SetVector(0x16, rom.Add("scripted keys", [this](pc::Regs& q) {
      if (q.ah() == 0x01 || q.ah() == 0x11) {
        q.set_zf(keys.empty());
        if (!keys.empty()) q.ax = keys.front();
        return pc::Exit::Retf2();
      }
      if ((q.ah() == 0x00 || q.ah() == 0x10) && !keys.empty()) {
        q.ax = keys.front();
        keys.pop_front();
      }
      return pc::Exit::Iret();
    }));
    s.state.ScreenSegment = s.state.TargetSegment = 0xB800;
    s.settings.ScrollViaBios = false;
    widths.Build();
  }
};

// Seconds per key press of `script` in the editor over a list of n keys.
double EditorSecondsPerKey(size_t n, const std::vector<pc::KeyCode>& script) {
  EditorRig rig;
  macro::MacroEditor editor(rig.s, rig.heap, rig.widths);
  editor.Start();
  const FarPtr list = *rig.heap.Allocate(uint32_t(pc::Memory::KeyListBytes(n)));
  rig.m.mem().WriteKeyList(list, std::vector<pc::KeyCode>(n, 0x1E61));
  rig.keys.assign(script.begin(), script.end());
  rig.keys.push_back(0x1C0D);  // Enter
  const auto start = std::chrono::steady_clock::now();
  editor.EditKeyList(0x3B00, list, 1, 4, 80, 25, 0x1F, 0x1E);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         double(script.size() + 1);
}

void BM_EditorMoveRight(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  for (auto _ : state) state.SetIterationTime(EditorSecondsPerKey(n, std::vector<pc::KeyCode>(n, 0x4D00)));
}
BENCHMARK(BM_EditorMoveRight)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5)->Arg(100)->Arg(1000);

void BM_EditorTypeInTheMiddle(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  // To the middle of a list of n - 100 keys, then 100 x typed there (insert mode).
  std::vector<pc::KeyCode> script((n - 100) / 2, 0x4D00);
  script.insert(script.end(), 100, 0x2D78);
  for (auto _ : state) state.SetIterationTime(EditorSecondsPerKey(n - 100, script));
}
BENCHMARK(BM_EditorTypeInTheMiddle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5)->Arg(200)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
