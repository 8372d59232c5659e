// What each selectable video adapter is, as the card and its BIOS see it:
// which memory and port block it decodes, which BIOS functions it knows and
// how it identifies itself.
#pragma once

#include <cstdint>

#include "pc/board/board.h"

namespace pc {

struct AdapterTraits {
  bool mono = false;       // shows mode 7 (monochrome text at B000h, ports 3Bxh)
  bool colour = false;     // shows modes 0-6 (B800h, ports 3Dxh)
  bool ega_class = false;  // EGA or VGA: attribute controller, misc output, fonts, 12h
  bool vga = false;        // 1A00h, 8x16 font, scan-line selection
  bool mcga = false;       // 1A00h and 1003h, CGA-style ports
  bool hercules = false;   // vertical sync on bit 7 of 3BAh
  uint8_t hercules_id = 0;     // bits 4-6 of 3BAh on a Hercules card
  uint8_t display_code = 0;    // INT 10h 1A00h answer; 0: no display-combination service
  uint8_t ega_switches = 0;    // INT 10h 12h/10h CL and 0040:0088
  bool mono_monitor = false;   // an EGA driving a monochrome monitor
  int text_lines = 200;        // scan lines of the text screen

  // Whether the BIOS keeps the screen's rows - 1 at 0040:0084 (else 25 rows).
  constexpr bool keeps_row_count() const { return ega_class || mcga; }
};

constexpr AdapterTraits TraitsOf(Adapter a) {
  AdapterTraits t;
  switch (a) {
    case Adapter::Mda:
      t.mono = true;
      t.text_lines = 350;
      break;
    case Adapter::Hgc:
    case Adapter::HgcPlus:
    case Adapter::InColor:
      t.mono = true;
      t.hercules = true;
      t.hercules_id = a == Adapter::Hgc ? 0x00 : a == Adapter::HgcPlus ? 0x10 : 0x50;
      t.text_lines = 350;
      break;
    case Adapter::Cga:
      t.colour = true;
      break;
    case Adapter::Mcga:
      t.colour = true;
      t.mcga = true;
      t.display_code = 0x0C;
      t.text_lines = 400;
      break;
    case Adapter::Ega:
      t.colour = true;
      t.ega_class = true;
      t.ega_switches = 0x09;
      t.text_lines = 350;
      break;
    case Adapter::EgaMono:
      t.mono = true;
      t.ega_class = true;
      t.mono_monitor = true;
      t.ega_switches = 0x0B;
      t.text_lines = 350;
      break;
    case Adapter::Vga:
      t.mono = true;
      t.colour = true;
      t.ega_class = true;
      t.vga = true;
      t.display_code = 0x08;
      t.ega_switches = 0x09;
      t.text_lines = 400;
      break;
  }
  return t;
}

}  // namespace pc
