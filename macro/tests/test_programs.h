// Two small DOS programs for testing the macro engine the way programs meet
// it, started from the DOS prompt of the PC model:
//
//   MACROTSR   starts the units in the macro processor's order (run-time,
//              hook registry, resident manager, macro engine), runs the
//              test's set-up inside the program, turns playback on and goes
//              resident with the test's macro memory behind it. Alt+D pops
//              up the test's pop-up (a plain one, that does not use DOS).
//   MACROTSR -T  the same, with the engine's hook registry entry taken first
//   KEYREAD ops  one INT 16h call per letter of `ops`, each result kept:
//              r  read (00h)            e  read (10h)
//              p  poll with 01h until a key is waiting (the key it saw)
//              s  one status call (01h)
//              f  shift flags (02h)     k  store 2C7Ah ('z', 05h)
//              w  wait 200 ms with interrupts enabled
//              R  read (00h) until Esc
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "macro/engine.h"
#include "pc/program/program.h"
#include "pc/program/program_catalog.h"
#include "resident/manager.h"

namespace macro::testing {

inline constexpr uint8_t kScanD = 0x20;
inline constexpr uint8_t kAltBit = 0x08;

struct KeyRead {
  char op;
  uint16_t ax;
  bool zf;
  double started_ms;  // PC time at the call and at its return
  double ended_ms;
};

class MacroTsr;

// What the test shares with the programs it starts (it outlives the PC).
struct MacroPrograms {
  std::function<void(MacroEngine&)> setup;
  std::function<void(MacroEngine&)> popup;
  uint32_t macro_memory = 2000;  // bytes kept free behind the resident program
  std::vector<KeyRead> reads;
  std::shared_ptr<MacroTsr> tsr;  // the last MACROTSR started
};

class MacroTsr : public pc::dos::NativeProgram {
 public:
  explicit MacroTsr(MacroPrograms& shared) : shared_(shared) {}
  int Main(pc::dos::ProgramContext& ctx) override;

  MacroEngine* engine() { return engine_.get(); }
  pc::dos::ProgramContext* ctx() { return ctx_; }
  int popups = 0;

 private:
  MacroPrograms& shared_;
  pc::dos::ProgramContext* ctx_ = nullptr;
  std::unique_ptr<pc::RoutineArena> arena_;
  std::unique_ptr<resident::Runtime> runtime_;
  std::unique_ptr<resident::HookRegistry> registry_;
  std::unique_ptr<resident::Manager> manager_;
  std::unique_ptr<MacroEngine> engine_;
};

class KeyReader : public pc::dos::NativeProgram {
 public:
  explicit KeyReader(MacroPrograms& shared) : shared_(shared) {}
  int Main(pc::dos::ProgramContext& ctx) override;

 private:
  MacroPrograms& shared_;
};

void AddMacroTestPrograms(pc::dos::ProgramCatalog& catalog, MacroPrograms& shared);

}  // namespace macro::testing
