// Where RIREV's swapped part waits. Between pop-ups the image of everything
// above the resident kernel is kept in expanded memory or in the first swap
// file; around a pop-up the memory that other programs use at the same
// addresses is kept in more expanded-memory pages or in the second swap
// file. Every transfer is checked (whole counts, no error) and reported as a
// boolean; the caller decides what a failure means.
#pragma once

#include <cstdint>
#include <string>

#include "pc/core/machine.h"

namespace viewer {

// The swapped memory: whole paragraphs from `segment` up.
struct SwapRegion {
  uint16_t segment = 0;
  uint16_t paragraphs = 0;
  uint32_t Bytes() const { return uint32_t(paragraphs) * 16; }
};

inline constexpr uint32_t kEmsPageBytes = 0x4000;
inline constexpr uint16_t EmsPagesFor(uint32_t bytes) {
  return uint16_t((bytes + kEmsPageBytes - 1) / kEmsPageBytes);
}

// An expanded-memory driver that can take `pages` 16 KiB pages: INT 67h set
// and not a bare IRET, the device EMMXXXX0 opening as a ready character
// device that is not remote (DOS 3.10 and later), a page frame, and enough
// unallocated pages. `name_buffer` takes the device name (9 bytes).
bool EmsCanTake(pc::Machine& m, pc::FarPtr name_buffer, uint16_t pages);

class SwapSpace {
 public:
  enum class Part : uint8_t { Image = 0, Foreground = 1 };
  static constexpr uint16_t kNameBytes = 65;  // 64 characters and the zero

  SwapSpace(pc::Machine& m, SwapRegion region) : m_(m), region_(region) {}

  // Expanded memory: one handle with room for both parts. False when the
  // driver refuses.
  bool UseEms();
  // Swap files: the two full names, kept zero-terminated at `names`
  // (2 x kNameBytes of memory that stays resident).
  void UseFiles(pc::FarPtr names, const std::string& image, const std::string& foreground);
  bool ems() const { return ems_; }
  SwapRegion region() const { return region_; }

  // The region's bytes into the part's store, and back.
  bool Save(Part part);
  bool Load(Part part);
  // The page map of the program that was running (EMS only; true for files).
  bool SaveMap();
  bool RestoreMap();
  // The EMS handle freed, or both swap files deleted.
  void Release();

 private:
  bool EmsTransfer(Part part, bool to_store);
  bool FileSave(pc::FarPtr name);
  bool FileLoad(pc::FarPtr name);
  pc::FarPtr NameOf(Part part) const { return names_.Plus(int32_t(part) * kNameBytes); }

  pc::Machine& m_;
  SwapRegion region_;
  bool ems_ = false;
  uint16_t handle_ = 0;
  uint16_t frame_ = 0;
  pc::FarPtr names_{};
};

}  // namespace viewer
