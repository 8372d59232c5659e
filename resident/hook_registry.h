// The interrupt-hook registry: the 20-entry table through which a program's
// units take over interrupt vectors and give them back in reverse order.
#pragma once

#include <array>
#include <cstdint>

#include "resident/dos_calls.h"

namespace resident {

struct HookEntry {
  uint8_t Vector = 0;
  FarPtr PreviousHandler{};
  FarPtr OwnHandler{};
  uint8_t InUse = 0;
};

class HookRegistry {
 public:
  static constexpr int kEntries = 20;

  explicit HookRegistry(Machine& m) : m_(m) {}

  // Takes over `vector` with `handler` in entry 1-20; false (and nothing
  // changed) if the entry is out of range or in use.
  bool HookVector(uint8_t vector, int entry, FarPtr handler);
  // Puts an in-use entry's previous handler back on its vector.
  void UnhookVector(int entry);
  // Entries 20 down to 1, so the vector of a doubly hooked interrupt ends
  // with the handler that was there before the first hook.
  void UnhookAll();

  const HookEntry& Entry(int entry) const { return entries_[size_t(entry - 1)]; }

 private:
  Machine& m_;
  std::array<HookEntry, kEntries> entries_{};
};

}  // namespace resident
