// A small resident program built on the manager's units, started in the
// order the macro processor starts them, for testing the manager the way
// programs use it: installed from the DOS prompt, popped up by hot keys,
// found and called by a second start, unloaded.
//
//   TESTTSR        install; Alt+T pops up a DOS-using pop-up, Alt+Y one that does not,
//                  Alt+E a DOS-using one that ends the program through its exit path
//   TESTTSR -Q     ask the resident copy (service 1) how often it popped up
//   TESTTSR -U     ask the resident copy to unload (service 7)
//   TESTTSR -X     send the resident copy a request it does not know (42h)
//   TESTTSR -S     install keeping the whole memory block; -B one paragraph
//                  more than the block, -L one less than must stay (both refused)
//   TESTTSR2 ...   the same program registered under the name TESTTSR2
//   HOOKER nn      a plain resident program that takes over vector nn (hex)
//   DISKBUSY       one disk call (INT 13h), which the test PC keeps busy
//   DOSBUSY        holds the InDOS byte at 1 for 600 ms, then runs 600 ms more
//   KEYWAIT        waits for one key in INT 16h function 00h
//   KEYPOLL        polls INT 16h function 01h until a key is there, then reads it
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"
#include "resident/critical_error.h"
#include "resident/hook_registry.h"
#include "resident/manager.h"
#include "resident/remap.h"
#include "resident/runtime.h"

namespace resident::testing {

inline constexpr uint8_t kScanT = 0x14, kScanY = 0x15, kScanE = 0x12;
inline constexpr uint8_t kAltBit = 0x08;

class TestTsr : public pc::dos::NativeProgram {
 public:
  explicit TestTsr(std::string name = "TESTTSR") : module_name_(std::move(name)) {}
  ~TestTsr() override {
    if (on_destroyed) on_destroyed(in_service_);
  }
  int Main(pc::dos::ProgramContext& ctx) override;

  // Told, when the instance goes, whether its service entry was still running.
  std::function<void(bool in_service)> on_destroyed;

  // What the tests look at besides the screen and the files.
  int dos_popups = 0;
  int plain_popups = 0;
  uint16_t last_io_result = 0;
  uint32_t last_popup_tick = 0;
  Manager* manager() { return manager_.get(); }
  Remapper* remap() { return remap_.get(); }
  HookRegistry* registry() { return registry_.get(); }

 private:
  void Print(const std::string& text);
  void StartUnits();
  [[noreturn]] void Install(char size_option);
  int CallResident(uint8_t request);
  void DosPopup(Regs& p);
  void PlainPopup(Regs& p);
  pc::Exit Service(Regs& r);

  std::string module_name_;
  bool in_service_ = false;
  pc::dos::ProgramContext* ctx_ = nullptr;
  std::unique_ptr<pc::RoutineArena> arena_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<Remapper> remap_;
  std::unique_ptr<CriticalErrorUnit> crit_;
  std::unique_ptr<HookRegistry> registry_;
  std::unique_ptr<Manager> manager_;
  FarPtr name_{};
  FarPtr data_{};  // strings and buffers for DOS calls
};

class Hooker : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

class DiskBusy : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

class KeyWait : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

class KeyPoll : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
};

class DosBusy : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;
  uint32_t released_at_tick = 0;
};

// Adds the programs above; `last_tsr` is set to every TESTTSR instance
// started, `last_tsr2` to every TESTTSR2.
void AddTestPrograms(pc::dos::ProgramCatalog& catalog, std::shared_ptr<TestTsr>* last_tsr = nullptr,
                     std::shared_ptr<DosBusy>* last_busy = nullptr,
                     std::shared_ptr<TestTsr>* last_tsr2 = nullptr);

}  // namespace resident::testing
