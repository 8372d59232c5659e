// Native routines registered at real addresses.
//
// Every entry point the PC can reach (BIOS and DOS handlers, a program's
// hooks, a service entry) is a native routine at a real address inside its
// owner's memory. The vector table holds those addresses, so chains, saved
// previous vectors and "is my handler on top" tests are all real.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/core/far_ptr.h"
#include "pc/core/regs.h"

namespace pc {

class Machine;

// How a routine leaves: the return instruction it would end with.
struct Exit {
  enum class Kind {
    Iret,   // pop IP, CS and the caller's flags
    Retf2,  // pop IP and CS, drop the flags word: the routine's own flags reach the caller
    Retf,   // pop IP and CS only: a flags word pushed by INT stays on the stack (INT 25h/26h)
    Jump,   // continue at `target` with the frame untouched (tail jump to a previous handler)
  };
  Kind kind = Kind::Iret;
  FarPtr target{};

  static constexpr Exit Iret() { return {Kind::Iret, {}}; }
  static constexpr Exit Retf2() { return {Kind::Retf2, {}}; }
  static constexpr Exit Retf() { return {Kind::Retf, {}}; }
  static constexpr Exit JumpTo(FarPtr target) { return {Kind::Jump, target}; }
};

using Routine = std::function<Exit(Regs&)>;

// Bytes a registered routine occupies in memory (a callback marker the
// machine writes, so the address is not mistaken for free memory).
inline constexpr uint16_t kRoutineBytes = 4;

struct RoutineEntry {
  FarPtr address;
  std::string owner;
  std::string description;
  Routine routine;
  // Bookkeeping of RoutineRef: how many refs hold the entry, and whether the
  // table has let it go while one did.
  int refs = 0;
  bool retired = false;
};

class RoutineTable;

// The routine found at an address, kept alive while the ref lives even if
// the routine is removed meanwhile (a routine may remove itself, or its
// owner's memory, from inside). A plain count rather than a shared_ptr copy:
// every routine call takes one, and the guest thread alone touches routines.
class RoutineRef {
 public:
  RoutineRef() = default;
  RoutineRef(std::nullptr_t) {}
  RoutineRef(RoutineTable* table, RoutineEntry* entry) : table_(table), entry_(entry) { ++entry_->refs; }
  RoutineRef(RoutineRef&& o) noexcept : table_(o.table_), entry_(o.entry_) { o.entry_ = nullptr; }
  RoutineRef& operator=(RoutineRef&& o) noexcept {
    if (this != &o) {
      Drop();
      table_ = o.table_;
      entry_ = o.entry_;
      o.entry_ = nullptr;
    }
    return *this;
  }
  RoutineRef(const RoutineRef&) = delete;
  RoutineRef& operator=(const RoutineRef&) = delete;
  ~RoutineRef() { Drop(); }

  explicit operator bool() const { return entry_ != nullptr; }
  RoutineEntry* operator->() const { return entry_; }
  RoutineEntry& operator*() const { return *entry_; }

 private:
  inline void Drop();

  RoutineTable* table_ = nullptr;
  RoutineEntry* entry_ = nullptr;
};

// Gives its routine back when destroyed (RAII).
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineTable* table, std::shared_ptr<RoutineEntry> entry)
      : table_(table), entry_(std::move(entry)) {}
  RoutineHandle(RoutineHandle&& o) noexcept { *this = std::move(o); }
  RoutineHandle& operator=(RoutineHandle&& o) noexcept;
  RoutineHandle(const RoutineHandle&) = delete;
  RoutineHandle& operator=(const RoutineHandle&) = delete;
  ~RoutineHandle() { Release(); }
  void Release();
  bool active() const { return table_ != nullptr; }

 private:
  RoutineTable* table_ = nullptr;
  std::weak_ptr<RoutineEntry> entry_;
};

class RoutineTable {
 public:
  // Registers a routine; a routine already at that linear address is replaced.
  void Add(std::shared_ptr<RoutineEntry> entry);
  void Remove(uint32_t linear);
  // Removes the entry only if it is still the one registered there.
  void Remove(const std::shared_ptr<RoutineEntry>& entry);
  // Removes every routine whose address lies in [first, last] (linear):
  // what happens when DOS releases the owner's memory block.
  size_t RemoveRange(uint32_t first, uint32_t last);
  // The routine at `linear`, or null. Every routine call looks one up.
  RoutineRef Find(uint32_t linear) {
    const CacheSlot& slot = cache_[CacheIndex(linear)];
    RoutineEntry* entry = slot.linear == linear ? slot.entry : FindAndRemember(linear);
    return entry ? RoutineRef(this, entry) : RoutineRef();
  }
  size_t size() const { return entries_.size(); }

 private:
  friend class RoutineRef;
  // Lets go of an entry the table no longer lists: at once, or, while refs
  // hold it, when the last of them goes (Reap).
  void Retire(std::shared_ptr<RoutineEntry> entry);
  void Reap(RoutineEntry* entry);

  // A direct-mapped cache of recent lookups, found or not, in front of the
  // ordered map (which removal by address range needs): an entry points at
  // the map's own element, so every change to the table empties the cache.
  struct CacheSlot {
    uint32_t linear = kNoAddress;
    RoutineEntry* entry = nullptr;  // null: no routine there
  };
  static constexpr uint32_t kNoAddress = 0xFFFFFFFF;  // above every real-mode address
  static constexpr size_t kCacheBits = 6;
  static size_t CacheIndex(uint32_t linear) { return (linear * 2654435761u) >> (32 - kCacheBits); }
  RoutineEntry* FindAndRemember(uint32_t linear);
  void ForgetLookups() { cache_.fill(CacheSlot{}); }

  std::map<uint32_t, std::shared_ptr<RoutineEntry>> entries_;
  std::vector<std::shared_ptr<RoutineEntry>> retired_;  // removed while refs held them
  std::array<CacheSlot, size_t(1) << kCacheBits> cache_{};
};

void RoutineRef::Drop() {
  if (entry_ && --entry_->refs == 0 && entry_->retired) table_->Reap(entry_);
  entry_ = nullptr;
}

}  // namespace pc
