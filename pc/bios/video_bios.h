// INT 10h, the video BIOS of the configured adapter. Each adapter's BIOS
// knows only its own functions: the 6845 cards (MDA, Hercules, CGA) answer
// 00h-0Fh; MCGA adds 1003h and 1A00h; EGA adds 10h, 11h and 12h; VGA adds the
// 8x16 font, scan-line selection and 1A00h. An unknown function returns the
// registers unchanged. The BIOS keeps the video fields of the BIOS data area
// (0040:0049-0089) true and programs the card through its ports.
#pragma once

#include <array>
#include <cstdint>

#include "pc/board/board.h"
#include "pc/core/routine_arena.h"
#include "pc/devices/adapter_traits.h"

namespace pc {

namespace video {
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kBlankCell = 0x0720;  // space on light grey
inline constexpr uint16_t kMonoCursor = 0x0B0C;
inline constexpr uint16_t kColourCursor = 0x0607;
inline constexpr uint8_t kEgaNoCursorEmulation = 0x01;  // bits of 0040:0087
inline constexpr uint8_t kEgaMonoMonitor = 0x02;
inline constexpr uint8_t kEga256K = 0x60;
inline constexpr uint8_t kEgaKeepMemory = 0x80;
inline constexpr uint8_t kDisplayCombination = 0x1A;  // AL answer of 1A00h
}  // namespace video

class VideoBios : public Component {
 public:
  explicit VideoBios(Pc& pc);
  void Boot(Pc& pc) override;

 private:
  using Handler = void (VideoBios::*)(Regs&);

  // What the BIOS data area says about the screen now.
  struct Screen {
    uint8_t mode;
    bool text;
    int columns, rows;
    uint16_t segment;
    uint16_t page_size;
    uint8_t page;  // active page
  };

  Exit Int10(Regs& r);
  Screen Current() const;
  int Pages(uint8_t mode) const;
  FarPtr Cell(const Screen& s, uint8_t page, int row, int column) const;
  void Out(uint16_t port, uint8_t value);
  uint8_t In(uint16_t port);
  void SetCrtc(uint8_t index, uint8_t value);
  void ProgramCursorShape();
  void ProgramCursorLocation();
  void ScrollWindow(bool up, Regs& r);
  void Beep();

  // video_modes.cpp
  bool ModeSupported(uint8_t mode) const;
  void SetModeNumber(uint8_t mode, bool clear);
  void LoadFont(int height);
  int TextLines(uint8_t mode) const;
  void SetMode(Regs& r);          // 00h
  void FontFunctions(Regs& r);    // 11h
  // video_text.cpp
  void SetCursorShape(Regs& r);   // 01h
  void SetCursorPos(Regs& r);     // 02h
  void GetCursorPos(Regs& r);     // 03h
  void SetActivePage(Regs& r);    // 05h
  void ScrollUp(Regs& r);         // 06h
  void ScrollDown(Regs& r);       // 07h
  void ReadCell(Regs& r);         // 08h
  void WriteCells(Regs& r);       // 09h
  void WriteChars(Regs& r);       // 0Ah
  void Teletype(Regs& r);         // 0Eh
  void GetMode(Regs& r);          // 0Fh
  // video_ega.cpp
  void PaletteFunctions(Regs& r);  // 10h
  void AlternateSelect(Regs& r);   // 12h
  void DisplayCombination(Regs& r);  // 1Ah
  Exit AlternatePrintScreen(Regs& r);

  Pc& pc_;
  Machine& m_;
  Memory& mem_;
  AdapterTraits traits_;
  RoutineArena arena_;
  std::array<Handler, 256> handlers_{};
  FarPtr alt_print_screen_{};
  int vga_scan_lines_ = 400;  // VGA text: 200, 350 or 400 (12h/30h)
  bool booting_ = false;      // at power-on the ports are set without bus time
};

}  // namespace pc
