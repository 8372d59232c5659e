// INT 10h functions that change the screen's geometry: set mode (00h) and
// the character generator (11h), with the BIOS data area fields they keep.
#include <algorithm>

#include "pc/abi/bda.h"
#include "pc/abi/crtc.h"
#include "pc/bios/equipment_bios.h"
#include "pc/bios/rom_map.h"
#include "pc/bios/video_bios.h"
#include "pc/devices/video_card.h"

namespace pc {

namespace {

struct ModeInfo {
  uint8_t columns;
  bool graphics;
  uint8_t mode_control;  // 6845 mode control register (3B8h/3D8h)
  uint16_t page_size;
};

constexpr ModeInfo kModes[8] = {
    {40, false, 0x2C, 0x0800}, {40, false, 0x28, 0x0800}, {80, false, 0x2D, 0x1000},
    {80, false, 0x29, 0x1000}, {40, true, 0x2A, 0x4000},  {40, true, 0x2E, 0x4000},
    {80, true, 0x1E, 0x4000},  {80, false, 0x29, 0x1000},
};

constexpr uint16_t PageSize(int rows, int columns) {
  return uint16_t((rows * columns * 2 + 0xFF) & ~0xFF);
}

// Where the ROM's 8x8 character table would be (INT 10h 1130h answers it).
constexpr FarPtr kRomFont{rom::kSegment, 0xFA6E};

}  // namespace

bool VideoBios::ModeSupported(uint8_t mode) const {
  if (mode > 7) return false;
  return mode == 7 ? traits_.mono : traits_.colour;
}

// Scan lines of the text screen in `mode` (graphics modes: 200).
int VideoBios::TextLines(uint8_t mode) const {
  if (kModes[mode].graphics) return 200;
  if (traits_.vga) return vga_scan_lines_;
  return traits_.text_lines;
}

int VideoBios::Pages(uint8_t mode) const {
  if (mode > 7 || kModes[mode].graphics) return 1;
  const int memory = mode == 7 && !traits_.ega_class ? 0x1000 : traits_.ega_class || traits_.mcga ? 0x8000 : 0x4000;
  const int size = std::max<int>(mem_.Read16(bda::At(bda::kPageSize)), 1);
  return std::clamp(memory / size, 1, 8);
}

void VideoBios::SetModeNumber(uint8_t mode, bool clear) {
  const ModeInfo& info = kModes[mode];
  const bool mono = mode == 7;
  const int lines = TextLines(mode);
  const int height = info.graphics ? 8 : lines / 25;
  const uint16_t crtc = mono ? VideoCard::kMonoCrtc : VideoCard::kColourCrtc;

  mem_.Write8(bda::At(bda::kVideoMode), mode);
  mem_.Write16(bda::At(bda::kColumns), info.columns);
  mem_.Write16(bda::At(bda::kPageSize), info.page_size);
  mem_.Write16(bda::At(bda::kPageStart), 0);
  for (int p = 0; p < 8; ++p) mem_.Write16(bda::At(uint16_t(bda::kCursorPos + 2 * p)), 0);
  mem_.Write16(bda::At(bda::kCursorShape), mono ? video::kMonoCursor : video::kColourCursor);
  mem_.Write8(bda::At(bda::kActivePage), 0);
  mem_.Write16(bda::At(bda::kCrtcPort), crtc);
  mem_.Write8(bda::At(bda::kModeControl), info.mode_control);
  mem_.Write8(bda::At(bda::kPalette), mode == 6 ? 0x3F : 0x30);
  if (traits_.ega_class || traits_.mcga) {
    mem_.Write8(bda::At(bda::kRowsMinus1), 24);
    mem_.Write16(bda::At(bda::kCharHeight), uint16_t(height));
  }
  if (traits_.ega_class) {
    const uint8_t info87 = mem_.Read8(bda::At(bda::kEgaInfo));
    mem_.Write8(bda::At(bda::kEgaInfo),
                uint8_t((info87 & video::kEgaNoCursorEmulation) | video::kEga256K |
                        (traits_.mono_monitor ? video::kEgaMonoMonitor : 0) |
                        (clear ? 0 : video::kEgaKeepMemory)));
    mem_.Write8(bda::At(bda::kEgaSwitches), traits_.ega_switches);
    if (traits_.vga) {
      mem_.Write8(bda::At(bda::kVgaFlags),
                  uint8_t(0x01 | (lines == 400 ? 0x10 : 0) | (lines == 200 ? 0x80 : 0)));
    }
    // The EGA and VGA BIOS keep the equipment word's initial-mode bits with the mode.
    const uint16_t equip = mem_.Read16(bda::At(bda::kEquipment));
    mem_.Write16(bda::At(bda::kEquipment),
                 uint16_t((equip & ~equipment::kVideoMask) |
                          (mono ? equipment::kVideoMono80 : equipment::kVideoColour80)));
  }

  if (traits_.ega_class) {
    Out(VideoCard::kMiscOutput, mono ? 0x62 : 0x63);  // bit 0: colour port block
    In(uint16_t(crtc + 6));                            // reset the attribute flip-flop
    Out(VideoCard::kAttribute, VideoCard::kAttrModeIndex);
    Out(VideoCard::kAttribute, uint8_t(VideoCard::kAttrBlink | (info.graphics ? VideoCard::kAttrGraphics : 0) |
                                       (mono ? 0x02 : 0)));
    Out(VideoCard::kAttribute, 0x20);  // palette access done: video on
    SetCrtc(abi::crtc::kHorizontalDisplayed, uint8_t(info.columns - 1));
    const int display_end = lines - 1;
    SetCrtc(abi::crtc::kOverflow, uint8_t(((display_end >> 8) & 1) << 1 | ((display_end >> 9) & 1) << 6));
    SetCrtc(abi::crtc::kVerticalDisplayEnd, uint8_t(display_end));
  } else {
    Out(mono ? VideoCard::kMonoModeControl : VideoCard::kColourModeControl, info.mode_control);
    SetCrtc(abi::crtc::kHorizontalDisplayed, info.columns);
    SetCrtc(abi::crtc::kVerticalDisplayed, 25);
  }
  SetCrtc(abi::crtc::kMaxScanLine, uint8_t(height - 1));
  SetCrtc(abi::crtc::kStartHigh, 0);
  SetCrtc(abi::crtc::kStartLow, 0);
  ProgramCursorShape();
  ProgramCursorLocation();

  if (clear) {
    const uint16_t segment = mono ? video::kMonoSegment : video::kColourSegment;
    const int bytes = info.graphics ? 0x4000 : Pages(mode) * info.page_size;
    for (int i = 0; i < bytes; i += 2)
      mem_.Write16(FarPtr{segment, uint16_t(i)}, info.graphics ? 0 : video::kBlankCell);
  }
}

// Loads a character generator of `height` scan lines and recomputes the rows:
// 350 lines give 25 rows with 8x14 and 43 with 8x8; 400 lines 25 with 8x16
// and 50 with 8x8.
void VideoBios::LoadFont(int height) {
  const Screen s = Current();
  if (!s.text || height < 1 || height > 32) return;
  const int rows = TextLines(s.mode) / height;
  mem_.Write8(bda::At(bda::kRowsMinus1), uint8_t(rows - 1));
  mem_.Write16(bda::At(bda::kCharHeight), uint16_t(height));
  mem_.Write16(bda::At(bda::kPageSize), PageSize(rows, s.columns));
  SetCrtc(abi::crtc::kMaxScanLine, uint8_t(height - 1));
  ProgramCursorShape();
}

// 00h: set video mode AL; bit 7 keeps video memory. A mode the adapter cannot
// show is ignored.
void VideoBios::SetMode(Regs& r) {
  const uint8_t mode = r.al() & 0x7F;
  if (!ModeSupported(mode)) return;
  SetModeNumber(mode, (r.al() & 0x80) == 0);
}

// 11h: character generator. AL = 11h/12h/14h load the ROM 8x14/8x8/8x16 font
// and recompute the rows (10h: a user font of BH lines); 01h/02h/04h load
// without recomputing; 30h returns the font information.
void VideoBios::FontFunctions(Regs& r) {
  switch (r.al()) {
    case 0x10:
      LoadFont(r.bh());
      break;
    case 0x11:
      LoadFont(14);
      break;
    case 0x12:
      LoadFont(8);
      break;
    case 0x14:
      if (traits_.vga) LoadFont(16);
      break;
    case 0x30:
      r.cx = mem_.Read16(bda::At(bda::kCharHeight));
      r.set_dl(mem_.Read8(bda::At(bda::kRowsMinus1)));
      r.es = kRomFont.segment;
      r.bp = kRomFont.offset;
      break;
    default:
      break;
  }
}

}  // namespace pc
