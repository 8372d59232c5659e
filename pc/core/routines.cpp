#include "pc/core/routines.h"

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

void RoutineTable::Add(std::shared_ptr<RoutineEntry> entry) {
  entries_[entry->address.Linear()] = std::move(entry);
}

void RoutineTable::Remove(uint32_t linear) { entries_.erase(linear); }

void RoutineTable::Remove(const std::shared_ptr<RoutineEntry>& entry) {
  auto it = entries_.find(entry->address.Linear());
  if (it != entries_.end() && it->second == entry) entries_.erase(it);
}

size_t RoutineTable::RemoveRange(uint32_t first, uint32_t last) {
  auto it = entries_.lower_bound(first);
  size_t n = 0;
  while (it != entries_.end() && it->first <= last) {
    it = entries_.erase(it);
    ++n;
  }
  return n;
}

std::shared_ptr<RoutineEntry> RoutineTable::Find(uint32_t linear) const {
  auto it = entries_.find(linear);
  return it == entries_.end() ? nullptr : it->second;
}

}  // namespace pc
