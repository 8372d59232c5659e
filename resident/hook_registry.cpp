/*
 * Puts handlers on interrupt vectors and keeps the replaced ones under 1-based entry numbers, so
 * that they can be put back later.
 */
#include "resident/hook_registry.h"

namespace resident {

bool HookRegistry::HookVector(uint8_t vector, int entry, FarPtr handler) {
  if (entry < 1 || entry > kEntries) return false;
  HookEntry& e = entries_[size_t(entry - 1)];
  if (e.InUse) return false;
  // Has to be read before SetVector, which would make this call return the new handler.
  e.PreviousHandler = GetVector(m_, vector);
  SetVector(m_, vector, handler);
  e.Vector = vector;
  e.OwnHandler = handler;
  e.InUse = 1;
  return true;
}

void HookRegistry::UnhookVector(int entry) {
  if (entry < 1 || entry > kEntries) return;
  HookEntry& e = entries_[size_t(entry - 1)];
  if (!e.InUse) return;
  SetVector(m_, e.Vector, e.PreviousHandler);
  e.InUse = 0;
  e.PreviousHandler = FarPtr{};
}

void HookRegistry::UnhookAll() {
  for (int entry = kEntries; entry >= 1; --entry) UnhookVector(entry);
}

}  // namespace resident
