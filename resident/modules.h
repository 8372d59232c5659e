// The module registry: one 18-byte record per resident program built on the
// manager, chained from the newest to the oldest, found through an INT 16h
// query that the newest program's hook answers.
#pragma once

#include <cstdint>
#include <string_view>

#include "resident/dos_calls.h"

namespace resident {

// Offsets of the fields of a ModuleRecord in PC memory.
namespace module_record {
inline constexpr uint16_t Name = 0, Version = 4, ServiceEntry = 6, Older = 10, Newer = 14, Size = 18;
inline constexpr uint16_t kVersion = 0x0400;
}  // namespace module_record

// The INT 16h query codes and their answers.
inline constexpr uint16_t kQueryNewest = 0xF0F0, kAnswerNewest = 0x0F0F;
inline constexpr uint16_t kQueryViaBda = 0xE0E0, kAnswerViaBda = 0x1F1F;

// The register image of a CallService call, in the order an interrupt-style
// routine finds the registers saved on its stack.
struct RegisterPack {
  uint16_t BP, ES, DS, DI, SI, DX, CX, BX, AX, IP, CS, Flags;
};
static_assert(sizeof(RegisterPack) == 24);

// Loads the registers from the pack, calls `entry` as an interrupt, stores them back.
void CallService(Machine& m, RegisterPack& pack, FarPtr entry);

class ModuleRegistry {
 public:
  ModuleRegistry(Machine& m, FarPtr own_record, FarPtr do_nothing_entry)
      : m_(m), record_(own_record), do_nothing_(do_nothing_entry) {}

  void EmptyRecord();
  void RegisterModule(FarPtr name, FarPtr entry);
  void UnregisterModule();
  FarPtr NewestModule();
  FarPtr FindModule(std::string_view name);

  // The INT 16h hook's part: true if the query was answered.
  bool AnswerQuery(Regs& r);

  bool Registered = false;
  FarPtr record() const { return record_; }

 private:
  Machine& m_;
  FarPtr record_;
  FarPtr do_nothing_;
};

}  // namespace resident
