// The CRT controller's register file (6845 on MDA/CGA/Hercules, its EGA and
// VGA descendants): an index register and up to 32 data registers. The video
// card decides at which port pair (3B4h/3B5h or 3D4h/3D5h) it answers.
// The registers' numbers are in pc/abi/crtc.h. The InColor card keeps its
// extra registers (to 1Ch) here.
#pragma once

#include <array>
#include <cstdint>

#include "pc/abi/crtc.h"

namespace pc {

class Crtc {
 public:
  static constexpr int kRegisters = 32;
  static constexpr uint8_t kCursorStart = abi::crtc::kCursorStart;
  static constexpr uint8_t kCursorEnd = abi::crtc::kCursorEnd;
  static constexpr uint8_t kStartHigh = abi::crtc::kStartHigh;
  static constexpr uint8_t kStartLow = abi::crtc::kStartLow;
  static constexpr uint8_t kCursorHigh = abi::crtc::kCursorHigh;
  static constexpr uint8_t kCursorLow = abi::crtc::kCursorLow;
  static constexpr uint8_t kCursorHidden = abi::crtc::kCursorHidden;

  void WriteIndex(uint8_t v) { index_ = uint8_t(v & (kRegisters - 1)); }
  uint8_t index() const { return index_; }
  void WriteData(uint8_t v) { regs_[index_] = v; }
  uint8_t ReadData() const { return regs_[index_]; }

  uint8_t reg(int i) const { return regs_[size_t(i) & (kRegisters - 1)]; }
  uint16_t start_address() const { return uint16_t(regs_[kStartHigh] << 8 | regs_[kStartLow]); }
  uint16_t cursor_address() const { return uint16_t(regs_[kCursorHigh] << 8 | regs_[kCursorLow]); }
  uint8_t cursor_start() const { return uint8_t(regs_[kCursorStart] & 0x1F); }
  uint8_t cursor_end() const { return uint8_t(regs_[kCursorEnd] & 0x1F); }
  bool cursor_hidden() const { return (regs_[kCursorStart] & kCursorHidden) != 0; }

 private:
  uint8_t index_ = 0;
  std::array<uint8_t, kRegisters> regs_{};
};

}  // namespace pc
