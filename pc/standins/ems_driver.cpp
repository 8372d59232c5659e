#include "pc/standins/ems_driver.h"

#include <algorithm>
#include <cstring>

#include "pc/standins/standins.h"

namespace pc::standins {

namespace {
// INT 67h status codes (AH).
constexpr uint8_t kOk = 0x00, kInvalidHandle = 0x83, kUnknownFunction = 0x84, kNoHandles = 0x85,
                  kMapSaved = 0x86, kTooFewTotal = 0x87, kTooFewFree = 0x88, kZeroPages = 0x89,
                  kLogicalRange = 0x8A, kPhysicalRange = 0x8B, kNoSavedMap = 0x8E,
                  kMapAlreadySaved = 0x8D, kBadSubfunction = 0x8F;
constexpr uint16_t kServiceOffset = 0x0020;
}  // namespace

void EmsDriver::Boot(Pc& pc) {
  pc_ = &pc;
  segment_ = AllocateDriverBlock(pc, 4, "EMM");
  if (!segment_) return;
  Memory& mem = pc.mem();
  // Character device header: next, attribute, strategy, interrupt, name.
  mem.WriteFar(FarPtr{segment_, 0}, FarPtr{0xFFFF, 0xFFFF});
  mem.Write16(FarPtr{segment_, 4}, 0xC000);
  const char name[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
  for (int i = 0; i < 8; ++i) mem.Write8(FarPtr{segment_, uint16_t(0x0A + i)}, uint8_t(name[i]));
  routines_ = std::make_unique<RoutineArena>(pc.machine(), FarPtr{segment_, kServiceOffset}, 16, "EMM");
  pc.machine().SetVector(0x67, routines_->Add("INT 67h expanded memory", [this](Regs& r) { return Service(r); }));
  store_.assign(kTotalPages, {});
  used_.assign(kTotalPages, false);
  handles_[0] = HandleState{};  // the system handle, with no pages
}

uint16_t EmsDriver::FreePages() const { return uint16_t(std::count(used_.begin(), used_.end(), false)); }

void EmsDriver::Unmap(int physical) {
  Mapping& m = map_[size_t(physical)];
  if (m.page == 0xFFFF) return;
  auto it = handles_.find(m.handle);
  if (it != handles_.end() && m.page < it->second.pages.size()) {
    std::vector<uint8_t>& page = store_[it->second.pages[m.page]];
    page = pc_->mem().ReadBytes(Frame(physical), kPageBytes);
  }
  m = Mapping{};
}

uint8_t EmsDriver::Map(int physical, uint16_t handle, uint16_t logical) {
  if (physical < 0 || physical >= kPhysicalPages) return kPhysicalRange;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kInvalidHandle;
  if (logical != 0xFFFF && logical >= it->second.pages.size()) return kLogicalRange;
  Unmap(physical);
  if (logical == 0xFFFF) return kOk;
  std::vector<uint8_t>& page = store_[it->second.pages[logical]];
  if (page.empty()) page.assign(kPageBytes, 0);
  pc_->mem().WriteBytes(Frame(physical), page);
  map_[size_t(physical)] = Mapping{handle, logical};
  return kOk;
}

Exit EmsDriver::Service(Regs& r) {
  Memory& mem = pc_->mem();
  uint8_t status = kOk;
  switch (r.ah()) {
    case 0x40: break;  // status
    case 0x41: r.bx = kFrameSegment; break;
    case 0x42:
      r.bx = FreePages();
      r.dx = kTotalPages;
      break;
    case 0x43: {  // allocate BX pages: DX = handle
      if (r.bx == 0) { status = kZeroPages; break; }
      if (r.bx > kTotalPages) { status = kTooFewTotal; break; }
      if (r.bx > FreePages()) { status = kTooFewFree; break; }
      uint16_t h = 1;
      while (handles_.count(h) && h < kMaxHandles) ++h;
      if (h >= kMaxHandles) { status = kNoHandles; break; }
      HandleState st;
      for (uint16_t i = 0; i < kTotalPages && st.pages.size() < r.bx; ++i) {
        if (used_[i]) continue;
        used_[i] = true;
        store_[i].clear();
        st.pages.push_back(i);
      }
      handles_[h] = std::move(st);
      r.dx = h;
      break;
    }
    case 0x44: status = Map(r.al(), r.dx, r.bx); break;
    case 0x45: {  // release handle DX
      auto it = handles_.find(r.dx);
      if (it == handles_.end() || r.dx == 0) { status = kInvalidHandle; break; }
      if (it->second.saved) { status = kMapSaved; break; }
      for (int p = 0; p < kPhysicalPages; ++p)
        if (map_[size_t(p)].page != 0xFFFF && map_[size_t(p)].handle == r.dx) map_[size_t(p)] = Mapping{};
      for (uint16_t i : it->second.pages) used_[i] = false;
      handles_.erase(it);
      break;
    }
    case 0x46: r.set_al(0x40); break;  // version 4.0
    case 0x47: {  // save the page map for handle DX
      auto it = handles_.find(r.dx);
      if (it == handles_.end()) { status = kInvalidHandle; break; }
      if (it->second.saved) { status = kMapAlreadySaved; break; }
      it->second.saved = map_;
      break;
    }
    case 0x48: {  // restore it
      auto it = handles_.find(r.dx);
      if (it == handles_.end()) { status = kInvalidHandle; break; }
      if (!it->second.saved) { status = kNoSavedMap; break; }
      const auto saved = *it->second.saved;
      it->second.saved.reset();
      for (int p = 0; p < kPhysicalPages; ++p) {
        Unmap(p);
        if (saved[size_t(p)].page != 0xFFFF) Map(p, saved[size_t(p)].handle, saved[size_t(p)].page);
      }
      break;
    }
    case 0x4B: r.bx = uint16_t(handles_.size()); break;
    case 0x4C: {  // pages of handle DX
      auto it = handles_.find(r.dx);
      if (it == handles_.end()) { status = kInvalidHandle; break; }
      r.bx = uint16_t(it->second.pages.size());
      break;
    }
    case 0x4D: {  // all handles and their pages at ES:DI
      FarPtr at{r.es, r.di};
      for (const auto& [h, st] : handles_) {
        mem.Write16(at, h);
        mem.Write16(at.Plus(2), uint16_t(st.pages.size()));
        at = at.Plus(4);
      }
      r.bx = uint16_t(handles_.size());
      break;
    }
    case 0x4E: {  // get (00h) / set (01h) / get and set (02h) / size (03h) of the page map
      auto get = [&](FarPtr to) {
        for (int p = 0; p < kPhysicalPages; ++p) {
          mem.Write16(to.Plus(p * 4), map_[size_t(p)].handle);
          mem.Write16(to.Plus(p * 4 + 2), map_[size_t(p)].page);
        }
      };
      auto set = [&](FarPtr from) {
        for (int p = 0; p < kPhysicalPages; ++p) {
          const uint16_t h = mem.Read16(from.Plus(p * 4)), page = mem.Read16(from.Plus(p * 4 + 2));
          Unmap(p);
          if (page != 0xFFFF) Map(p, h, page);
        }
      };
      switch (r.al()) {
        case 0x00: get(FarPtr{r.es, r.di}); break;
        case 0x01: set(FarPtr{r.ds, r.si}); break;
        case 0x02: get(FarPtr{r.es, r.di}); set(FarPtr{r.ds, r.si}); break;
        case 0x03: r.set_al(kPhysicalPages * 4); break;
        default: status = kBadSubfunction; break;
      }
      break;
    }
    default: status = kUnknownFunction; break;
  }
  r.set_ah(status);
  return Exit::Iret();
}

}  // namespace pc::standins
