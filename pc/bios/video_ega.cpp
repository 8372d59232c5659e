// INT 10h functions of the MCGA, EGA and VGA BIOS: blink/intensity (1003h),
// EGA information and alternate select (12h), display combination (1A00h).
#include "pc/abi/bda.h"
#include "pc/bios/disk_bios.h"
#include "pc/bios/rom_map.h"
#include "pc/bios/video_bios.h"
#include "pc/devices/video_card.h"

namespace pc {

namespace {
constexpr uint8_t kMemory256K = 0x03;  // 12h/10h BL
constexpr uint8_t kAlternateSelect = 0x12;  // AL answer of the VGA's 12h functions
}  // namespace

// 10h: only AL = 03h, blink (BL = 1) or bright background (BL = 0).
void VideoBios::PaletteFunctions(Regs& r) {
  if (r.al() != 0x03) return;
  const bool blink = r.bl() != 0;
  const uint8_t control = mem_.Read8(bda::At(bda::kModeControl));
  const uint8_t new_control = uint8_t(blink ? control | VideoCard::kModeBlink : control & ~VideoCard::kModeBlink);
  mem_.Write8(bda::At(bda::kModeControl), new_control);
  if (traits_.mcga) {
    Out(VideoCard::kColourModeControl, new_control);
    return;
  }
  const uint16_t status = uint16_t(mem_.Read16(bda::At(bda::kCrtcPort)) + 6);
  const Screen s = Current();
  In(status);  // reset the attribute flip-flop
  Out(VideoCard::kAttribute, VideoCard::kAttrModeIndex);
  Out(VideoCard::kAttribute, uint8_t((blink ? VideoCard::kAttrBlink : 0) | (s.text ? 0 : VideoCard::kAttrGraphics) |
                                     (s.mode == 7 ? 0x02 : 0)));
  Out(VideoCard::kAttribute, 0x20);
}

// 12h: BL = 10h EGA information (BH 1 when the monochrome port block is in
// use, BL memory, CX switches and features); BL = 20h installs the video
// BIOS's own print-screen routine on INT 05h in place of the system BIOS's,
// but leaves a vector that a program has taken over alone, so a resident
// program's hook stays in the chain; BL = 30h (VGA) selects 200,
// 350 or 400 scan lines (AL 0, 1, 2) for the next text mode set.
void VideoBios::AlternateSelect(Regs& r) {
  switch (r.bl()) {
    case 0x10:
      r.set_bh(mem_.Read16(bda::At(bda::kCrtcPort)) == VideoCard::kMonoCrtc ? 1 : 0);
      r.set_bl(kMemory256K);
      r.set_ch(0);
      r.set_cl(traits_.ega_switches);
      break;
    case 0x20:
      if (m_.Vector(0x05).segment == rom::kSegment) m_.SetVector(0x05, alt_print_screen_);
      if (traits_.vga) r.set_al(kAlternateSelect);
      break;
    case 0x30:
      if (!traits_.vga || r.al() > 2) break;
      vga_scan_lines_ = r.al() == 0 ? 200 : r.al() == 1 ? 350 : 400;
      r.set_al(kAlternateSelect);
      break;
    default:
      break;
  }
}

// 1Ah: AL = 00h reads the display combination (BL active, BH alternate
// display code); AL = 01h writes it. Both answer AL = 1Ah.
void VideoBios::DisplayCombination(Regs& r) {
  if (r.al() == 0x00) {
    r.set_bl(traits_.display_code);
    r.set_bh(0);
    r.set_al(video::kDisplayCombination);
  } else if (r.al() == 0x01) {
    r.set_al(video::kDisplayCombination);
  }
}

// INT 05h as the EGA and VGA BIOS provide it after 12h/20h.
Exit VideoBios::AlternatePrintScreen(Regs&) {
  PrintScreenService(m_, pc_.config().print_screen_ms);
  return Exit::Iret();
}

}  // namespace pc
