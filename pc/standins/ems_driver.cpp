/*
 * Serves INT 67h by copying 16 KiB pages between host vectors and the page frame in PC memory.
 * Each call enters at Service, which picks a handler by AH and returns the handler's result in AH.
 * A handle lists indexes into store_, used_ marks the indexes taken, and map_ records which
 * logical page each physical page shows. While a page is mapped, the frame holds its current bytes
 * and store_ may be out of date until Unmap copies them back.
 */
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
// Lies past the device header in the same segment, so the segment of the INT 67h vector also leads
// to the device name. The 16 bytes from here end at 30h, inside the block of 4 paragraphs (40h
// bytes).
constexpr uint16_t kServiceOffset = 0x0020;
}  // namespace

void EmsDriver::Boot(Pc& pc) {
  pc_ = &pc;
  segment_ = AllocateDriverBlock(pc, 4, "EMM");
  // Without a block the vector stays as it was, so programs find no driver.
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

// Copies the frame back into the logical page it shows, then marks the physical page empty. The
// bytes in the frame itself stay.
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

// The checks all come before Unmap, so a refused request leaves the current mapping alone.
// Physical page 2, for example, appears at segment D000h + 2 * 400h = D800h.
uint8_t EmsDriver::Map(int physical, uint16_t handle, uint16_t logical) {
  if (physical < 0 || physical >= kPhysicalPages) return kPhysicalRange;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kInvalidHandle;
  if (logical != 0xFFFF && logical >= it->second.pages.size()) return kLogicalRange;
  // Storing the old page first also matters when the same page is mapped here again: the load
  // below then brings back the program's latest bytes, not an older copy.
  Unmap(physical);
  if (logical == 0xFFFF) return kOk;
  std::vector<uint8_t>& page = store_[it->second.pages[logical]];
  // Storage is created at the first mapping. Allocate leaves it empty, so a new page starts as
  // zeros and shows nothing of its former owner.
  if (page.empty()) page.assign(kPageBytes, 0);
  pc_->mem().WriteBytes(Frame(physical), page);
  map_[size_t(physical)] = Mapping{handle, logical};
  return kOk;
}

// INT 67h: the function in AH, its status back in AH.
Exit EmsDriver::Service(Regs& r) {
  static constexpr uint8_t kFirst = 0x40;
  static constexpr std::array<Handler, 15> kHandlers = {
      &EmsDriver::Status,      &EmsDriver::FrameSegment, &EmsDriver::PageCounts,
      &EmsDriver::Allocate,    &EmsDriver::MapPage,      &EmsDriver::Release,
      &EmsDriver::Version,     &EmsDriver::SaveMap,      &EmsDriver::RestoreMap,
      nullptr,                 nullptr,                  &EmsDriver::HandleCount,
      &EmsDriver::HandlePages, &EmsDriver::AllHandlePages, &EmsDriver::PageMap,
  };
  // An AH below 40h gives a negative difference and so a huge index, which the next line rejects;
  // 49h and 4Ah lead to null entries.
  const size_t at = size_t(r.ah() - kFirst);
  const Handler h = r.ah() >= kFirst && at < kHandlers.size() ? kHandlers[at] : nullptr;
  r.set_ah(h ? (this->*h)(r) : kUnknownFunction);
  return Exit::Iret();
}

uint8_t EmsDriver::Status(Regs&) { return kOk; }

uint8_t EmsDriver::FrameSegment(Regs& r) {
  r.bx = kFrameSegment;
  return kOk;
}

// Free pages in BX, all pages in DX.
uint8_t EmsDriver::PageCounts(Regs& r) {
  r.bx = FreePages();
  r.dx = kTotalPages;
  return kOk;
}

// BX pages for a new handle, returned in DX.
uint8_t EmsDriver::Allocate(Regs& r) {
  if (r.bx == 0) return kZeroPages;
  if (r.bx > kTotalPages) return kTooFewTotal;
  // With 28 pages in use, BX = 110 passes the total of 128 but not the 100 free. Past this test
  // the loop below is sure to find enough pages.
  if (r.bx > FreePages()) return kTooFewFree;
  // Handle 0 is taken by the system handle from Boot, so the search gives the lowest free number
  // from 1 to 31.
  uint16_t h = 1;
  while (handles_.count(h) && h < kMaxHandles) ++h;
  if (h >= kMaxHandles) return kNoHandles;
  HandleState st;
  // The indexes need not be adjacent: with 0 and 2 in use, a request for two pages gets 1 and 3 as
  // its logical pages 0 and 1.
  for (uint16_t i = 0; i < kTotalPages && st.pages.size() < r.bx; ++i) {
    if (used_[i]) continue;
    used_[i] = true;
    store_[i].clear();
    st.pages.push_back(i);
  }
  handles_[h] = std::move(st);
  r.dx = h;
  return kOk;
}

// Logical page BX of handle DX into physical page AL (BX = FFFFh unmaps).
uint8_t EmsDriver::MapPage(Regs& r) { return Map(r.al(), r.dx, r.bx); }

// Gives back handle DX and its pages.
uint8_t EmsDriver::Release(Regs& r) {
  auto it = handles_.find(r.dx);
  if (it == handles_.end() || r.dx == 0) return kInvalidHandle;
  if (it->second.saved) return kMapSaved;
  // These mappings go without a copy back, as the contents are being given up. Left in place, they
  // would name a handle number that Allocate may hand out again, and a later Unmap would copy old
  // frame bytes into the new owner's page.
  for (int p = 0; p < kPhysicalPages; ++p)
    if (map_[size_t(p)].page != 0xFFFF && map_[size_t(p)].handle == r.dx) map_[size_t(p)] = Mapping{};
  for (uint16_t i : it->second.pages) used_[i] = false;
  handles_.erase(it);
  return kOk;
}

uint8_t EmsDriver::Version(Regs& r) {
  r.set_al(0x40);  // 4.0
  return kOk;
}

// Saves the page map for handle DX.
uint8_t EmsDriver::SaveMap(Regs& r) {
  auto it = handles_.find(r.dx);
  if (it == handles_.end()) return kInvalidHandle;
  if (it->second.saved) return kMapAlreadySaved;
  // Keeps the handle and page numbers, not the contents.
  it->second.saved = map_;
  return kOk;
}

// Restores the page map that handle DX saved.
uint8_t EmsDriver::RestoreMap(Regs& r) {
  auto it = handles_.find(r.dx);
  if (it == handles_.end()) return kInvalidHandle;
  if (!it->second.saved) return kNoSavedMap;
  // Copied out because the reset destroys it. The reset lets the handle save again or be released.
  const auto saved = *it->second.saved;
  it->second.saved.reset();
  for (int p = 0; p < kPhysicalPages; ++p) {
    // Needed for physical pages that were empty in the saved map; for the others Map would do it
    // itself.
    Unmap(p);
    if (saved[size_t(p)].page != 0xFFFF) Map(p, saved[size_t(p)].handle, saved[size_t(p)].page);
  }
  return kOk;
}

uint8_t EmsDriver::HandleCount(Regs& r) {
  r.bx = uint16_t(handles_.size());
  return kOk;
}

// Pages of handle DX in BX.
uint8_t EmsDriver::HandlePages(Regs& r) {
  auto it = handles_.find(r.dx);
  if (it == handles_.end()) return kInvalidHandle;
  r.bx = uint16_t(it->second.pages.size());
  return kOk;
}

// Every handle and its pages at ES:DI, their count in BX.
uint8_t EmsDriver::AllHandlePages(Regs& r) {
  Memory& mem = pc_->mem();
  FarPtr at{r.es, r.di};
  // The map iterates in handle order, so handle 0 comes first. At most 32 handles of 4 bytes each
  // take up to 128 bytes of the caller's buffer.
  for (const auto& [h, st] : handles_) {
    mem.Write16(at, h);
    mem.Write16(at.Plus(2), uint16_t(st.pages.size()));
    at = at.Plus(4);
  }
  r.bx = uint16_t(handles_.size());
  return kOk;
}

// Get (AL 00h, to ES:DI), set (01h, from DS:SI), get and set (02h) or the
// size (03h) of the page map.
uint8_t EmsDriver::PageMap(Regs& r) {
  Memory& mem = pc_->mem();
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
    // The get runs first, so ES:DI receives the map as it was before the new one replaces it.
    case 0x02: get(FarPtr{r.es, r.di}); set(FarPtr{r.ds, r.si}); break;
    // Two words, handle and page, for each of 4 physical pages: 16 bytes.
    case 0x03: r.set_al(kPhysicalPages * 4); break;
    default: return kBadSubfunction;
  }
  return kOk;
}

}  // namespace pc::standins
