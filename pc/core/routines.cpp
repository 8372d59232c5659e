/*
 * Keeps routines in a map by linear address and settles when a removed one is destroyed.
 * Replacement and removal take the entry out of the map first, then pass it to Retire, which drops
 * it at once or parks it until the last RoutineRef goes and calls Reap. Handles hold weak
 * references, so releasing one after its routine is gone does nothing.
 */
#include "pc/core/routines.h"

#include <utility>

namespace pc {

RoutineHandle& RoutineHandle::operator=(RoutineHandle&& o) noexcept {
  if (this != &o) {
    Release();
    table_ = o.table_;
    entry_ = std::move(o.entry_);
    o.table_ = nullptr;
  }
  return *this;
}

void RoutineHandle::Release() {
  if (table_) {
    if (auto e = entry_.lock()) table_->Remove(e);
  }
  table_ = nullptr;
}

// The table lists the entry no more when this runs, and the lookups are
// forgotten after it: destroying a routine may run code that looks routines up.
void RoutineTable::Retire(std::shared_ptr<RoutineEntry> entry) {
  if (entry->refs > 0) {
    entry->retired = true;
    retired_.push_back(std::move(entry));
  }
  entry.reset();
  ForgetLookups();
}

void RoutineTable::Reap(RoutineEntry* entry) {
  for (auto& held : retired_) {
    if (held.get() != entry) continue;
    std::shared_ptr<RoutineEntry> last = std::move(held);
    // If `held` is itself the last element, it is already null here, so moving it onto itself is
    // harmless.
    held = std::move(retired_.back());
    retired_.pop_back();
    return;  // `last` goes here, out of the list: its routine may remove routines too
  }
}

void RoutineTable::Add(std::shared_ptr<RoutineEntry> entry) {
  // A remembered miss at this address would otherwise hide the new routine.
  ForgetLookups();
  std::shared_ptr<RoutineEntry> replaced = std::exchange(entries_[entry->address.Linear()], std::move(entry));
  if (replaced) Retire(std::move(replaced));
}

void RoutineTable::Remove(uint32_t linear) {
  auto it = entries_.find(linear);
  if (it == entries_.end()) return;
  std::shared_ptr<RoutineEntry> gone = std::move(it->second);
  entries_.erase(it);
  Retire(std::move(gone));
}

void RoutineTable::Remove(const std::shared_ptr<RoutineEntry>& entry) {
  auto it = entries_.find(entry->address.Linear());
  // A handle whose routine was replaced must not remove the successor.
  if (it == entries_.end() || it->second != entry) return;
  Remove(it->first);
}

size_t RoutineTable::RemoveRange(uint32_t first, uint32_t last) {
  std::vector<std::shared_ptr<RoutineEntry>> gone;
  auto it = entries_.lower_bound(first);
  while (it != entries_.end() && it->first <= last) {
    // Collected first, destroyed after the loop: a routine's destruction may change the map and
    // invalidate `it`.
    gone.push_back(std::move(it->second));
    it = entries_.erase(it);
  }
  ForgetLookups();
  for (auto& entry : gone) Retire(std::move(entry));
  return gone.size();
}

RoutineEntry* RoutineTable::FindAndRemember(uint32_t linear) {
  auto it = entries_.find(linear);
  RoutineEntry* entry = it == entries_.end() ? nullptr : it->second.get();
  // Misses are remembered too, as null.
  cache_[CacheIndex(linear)] = CacheSlot{linear, entry};
  return entry;
}

}  // namespace pc
