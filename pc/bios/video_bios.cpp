/*
 * Sets up INT 10h for the configured adapter, routes calls to their handlers and holds helpers the
 * handlers share. The constructor fills a table indexed by AH, Boot hooks the vector and sets the
 * first mode, and Int10 looks up the table. Screen state lives in the BIOS data area, so a caller
 * stores its fields there first and then calls the cursor helpers, which read them back and
 * program the card through Out.
 */
#include "pc/bios/video_bios.h"

#include <initializer_list>
#include <utility>

#include "pc/abi/bda.h"
#include "pc/abi/crtc.h"
#include "pc/bios/rom_map.h"
#include "pc/devices/system_control.h"

namespace pc {

VideoBios::VideoBios(Pc& pc)
    : pc_(pc),
      m_(pc.machine()),
      mem_(pc.mem()),
      traits_(TraitsOf(pc.config().adapter)),
      arena_(pc.machine(), FarPtr{rom::kSegment, rom::kVideoArea}, 256, "BIOS") {
  // Numbers not listed stay null and Int10 skips them: 04h does nothing on any adapter.
  for (auto [ah, h] : std::initializer_list<std::pair<uint8_t, Handler>>{
           {0x00, &VideoBios::SetMode},       {0x01, &VideoBios::SetCursorShape},
           {0x02, &VideoBios::SetCursorPos},  {0x03, &VideoBios::GetCursorPos},
           {0x05, &VideoBios::SetActivePage}, {0x06, &VideoBios::ScrollUp},
           {0x07, &VideoBios::ScrollDown},    {0x08, &VideoBios::ReadCell},
           {0x09, &VideoBios::WriteCells},    {0x0A, &VideoBios::WriteChars},
           {0x0E, &VideoBios::Teletype},      {0x0F, &VideoBios::GetMode}})
    handlers_[ah] = h;
  if (traits_.mcga || traits_.ega_class) handlers_[0x10] = &VideoBios::PaletteFunctions;
  if (traits_.ega_class) {
    handlers_[0x11] = &VideoBios::FontFunctions;
    handlers_[0x12] = &VideoBios::AlternateSelect;
  }
  if (traits_.display_code) handlers_[0x1A] = &VideoBios::DisplayCombination;
}

void VideoBios::Boot(Pc& pc) {
  booting_ = true;
  m_.SetVector(0x10, arena_.Add("INT 10h video", [this](Regs& r) { return Int10(r); }));
  // This only reserves the routine; vector 05h is left alone until a program calls 12h with BL =
  // 20h.
  if (traits_.ega_class) {
    alt_print_screen_ = arena_.Add("INT 05h print screen (video BIOS)",
                                   [this](Regs& r) { return AlternatePrintScreen(r); });
  }
  const uint8_t mode = traits_.colour ? 0x03 : 0x07;
  const int rows = pc.config().rows;
  // Must come before the mode set, which takes its line count from here: 350 / 8 gives 43 rows,
  // where 400 would give 50.
  if (rows == 43 && traits_.vga) vga_scan_lines_ = 350;
  SetModeNumber(mode, true);
  // The mode set stores 25 rows, so the 8-line font has to be loaded after it.
  if ((rows == 43 && traits_.ega_class) || (rows == 50 && traits_.vga)) LoadFont(8);
  booting_ = false;
}

// INT 10h: the BIOS enables interrupts and dispatches on AH. Every call but
// the reads of the cursor, a cell and the mode is work for the machine (see
// Machine::NoteWork): output between two keyboard checks is no idle poll.
Exit VideoBios::Int10(Regs& r) {
  m_.Sti();
  if (r.ah() != 0x03 && r.ah() != 0x08 && r.ah() != 0x0F) m_.NoteWork();
  if (const Handler h = handlers_[r.ah()]) (this->*h)(r);
  return Exit::Iret();
}

VideoBios::Screen VideoBios::Current() const {
  Screen s{};
  s.mode = mem_.Read8(bda::At(bda::kVideoMode));
  s.text = s.mode <= 3 || s.mode == 7;
  s.columns = mem_.Read16(bda::At(bda::kColumns));
  // With zero columns every row would map to the same cells.
  if (s.columns == 0) s.columns = 80;
  s.rows = traits_.keeps_row_count() ? mem_.Read8(bda::At(bda::kRowsMinus1)) + 1 : 25;
  s.segment = s.mode == 7 ? video::kMonoSegment : video::kColourSegment;
  s.page_size = mem_.Read16(bda::At(bda::kPageSize));
  s.page = mem_.Read8(bda::At(bda::kActivePage));
  return s;
}

// With 80 columns and 1000h-byte pages, page 1, row 2, column 5 lies at 1000h + 165 * 2 = 114Ah.
FarPtr VideoBios::Cell(const Screen& s, uint8_t page, int row, int column) const {
  return FarPtr{s.segment, uint16_t(page * s.page_size + (row * s.columns + column) * 2)};
}

void VideoBios::Out(uint16_t port, uint8_t value) {
  if (booting_) {
    m_.ports().Out(port, value);
  } else {
    m_.Out(port, value);
  }
}

uint8_t VideoBios::In(uint16_t port) { return booting_ ? m_.ports().In(port) : m_.In(port); }

// The port comes from the BIOS data area, so a mode set must store it there before its first call
// here.
void VideoBios::SetCrtc(uint8_t index, uint8_t value) {
  const uint16_t port = mem_.Read16(bda::At(bda::kCrtcPort));
  Out(port, index);
  Out(uint16_t(port + 1), value);
}

// Programs the cursor shape of 0040:0060 into the CRT controller. EGA and
// VGA scale a CGA-style shape (lines 0-7) to their taller character cell
// unless cursor emulation is off (bit 0 of 0040:0087).
void VideoBios::ProgramCursorShape() {
  const uint16_t shape = mem_.Read16(bda::At(bda::kCursorShape));
  uint8_t start = uint8_t(shape >> 8), end = uint8_t(shape);
  const int height = traits_.ega_class ? mem_.Read8(bda::At(bda::kCharHeight)) : 8;
  const bool emulate = traits_.ega_class && !(mem_.Read8(bda::At(bda::kEgaInfo)) & video::kEgaNoCursorEmulation) &&
                       Current().mode != 7 && height > 8;
  if (emulate && !(start & abi::crtc::kCursorHidden) && start <= 7 && end <= 7) {
    start = uint8_t(start * height / 8);
    end = uint8_t((end + 1) * height / 8 - 1);
  }
  SetCrtc(abi::crtc::kCursorStart, start);
  SetCrtc(abi::crtc::kCursorEnd, end);
}

void VideoBios::ProgramCursorLocation() {
  const Screen s = Current();
  const uint16_t pos = mem_.Read16(bda::At(uint16_t(bda::kCursorPos + 2 * s.page)));
  // The controller counts cells, not bytes, hence the halved page size: page 1, row 2, column 5
  // gives 800h + 165 = 8A5h.
  const uint16_t cell = uint16_t(s.page * s.page_size / 2 + (pos >> 8) * s.columns + (pos & 0xFF));
  SetCrtc(abi::crtc::kCursorHigh, uint8_t(cell >> 8));
  SetCrtc(abi::crtc::kCursorLow, uint8_t(cell));
}

// The bell of the teletype function: about 896 Hz for an eighth of a second.
void VideoBios::Beep() {
  constexpr uint16_t kDivisor = 0x0533;
  const uint8_t saved = In(SystemControlPort::kPort);
  // B6h makes timer channel 2 a square wave loaded low byte first, so the two writes to port 42h
  // must keep their order.
  Out(0x43, 0xB6);
  Out(0x42, uint8_t(kDivisor));
  Out(0x42, uint8_t(kDivisor >> 8));
  Out(SystemControlPort::kPort, uint8_t((saved & 0x0F) | 0x03));
  m_.SleepMs(125);
  Out(SystemControlPort::kPort, uint8_t(saved & 0x0F));
}

}  // namespace pc
