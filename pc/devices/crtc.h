// The CRT controller's register file (6845 on MDA/CGA/Hercules, its EGA and
// VGA descendants): an index register and up to 32 data registers. The video
// card decides at which port pair (3B4h/3B5h or 3D4h/3D5h) it answers.
// Registers used here: 01h horizontal displayed, 06h vertical displayed
// (6845), 07h overflow and 12h vertical display end (EGA/VGA), 09h maximum
// scan line, 0Ah/0Bh cursor start/end, 0Ch/0Dh start address, 0Eh/0Fh
// cursor location. The InColor card keeps its extra registers (to 1Ch) here.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class Crtc {
 public:
  static constexpr int kRegisters = 32;
  static constexpr uint8_t kCursorStart = 0x0A;
  static constexpr uint8_t kCursorEnd = 0x0B;
  static constexpr uint8_t kStartHigh = 0x0C;
  static constexpr uint8_t kStartLow = 0x0D;
  static constexpr uint8_t kCursorHigh = 0x0E;
  static constexpr uint8_t kCursorLow = 0x0F;
  static constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the cursor start register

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
