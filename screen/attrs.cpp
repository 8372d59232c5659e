// Attributes (monochrome mapping, colour setters, blink) and mode changes
// (mode, 8x8 font, page).
#include "pc/abi/bda.h"
#include "pc/abi/crtc.h"
#include "screen/screen.h"

namespace screen {

namespace {
constexpr uint8_t kFontLoaded8x8 = 0x01;  // bit of the EGA info byte 0040:0087
constexpr uint16_t kMdaModeControl = 0x3B8;
constexpr uint16_t kCgaModeControl = 0x3D8;
constexpr uint8_t kBlinkEnable = 0x20;
}  // namespace

// Maps a colour attribute for monochrome display. In mode 7 a mapped pair ends as normal, reverse
// or hidden: foreground 7 on background 1 becomes 07h, foreground 0 on 1 becomes 70h, and 0 on 0
// stays 00h.
VideoAttr Screen::ToMonoAttr(VideoAttr attr) const {
  if (!settings.MonoMapping) return attr;
  uint8_t fg = attr & 0x0F;
  uint8_t bg = (attr >> 4) & 0x07;
  const uint8_t mode = uint8_t(state.ModeWord);
  const bool incolor = state.HerculesCard == HerculesKind::InColorCard;
  if (!incolor && (mode == 0 || mode == 2 || mode == 7)) {
    fg = settings.MonoColorTable[fg];
    bg = settings.MonoColorTable[bg];
  }
  if (mode == 7 && !incolor && (fg != 0 || bg != 0)) {
    if (fg == 0 || bg == 7) {
      fg = 0;
      bg = 7;
    } else if (bg != 0) {
      bg = 0;
    }
  }
  // Blink comes from the original attribute, as the mapping above works without bit 7: 70h becomes
  // F0h.
  if (attr & 0x80) bg |= 0x08;
  return VideoAttr(bg * 16 + fg);
}

void Screen::SetForeground(uint8_t colour) {
  // Colours from 16 up mean blinking: 20 (14h) becomes 84h. The mask below drops the old blink
  // bit, so a colour under 16 turns blinking off.
  if (colour >= 16) colour = uint8_t((colour & 0x0F) | 0x80);
  state.CurrentAttr = VideoAttr((state.CurrentAttr & 0x70) | colour);
  ConsoleOwnerCheck();
}

void Screen::SetBackground(uint8_t colour) {
  state.CurrentAttr = VideoAttr((state.CurrentAttr & 0x8F) | ((colour & 7) << 4));
  ConsoleOwnerCheck();
}

void Screen::SetScreenMode(uint16_t mode_word) {
  pc::Memory& mem = m_.mem();
  const pc::FarPtr info = pc::bda::At(pc::bda::kEgaInfo);
  mem.Write8(info, uint8_t(mem.Read8(info) & ~kFontLoaded8x8));
  pc::Regs q = CallRegs();
  // The cast drops the flags in the high byte, which would otherwise land in AH and select another
  // BIOS function.
  q.ax = uint8_t(mode_word);  // set video mode
  Int(0x10, q);
  if (mode_word & kFont8x8Flag) Use8x8Font(true);
  ReadVideoMode();
  DetectAdapter();
  FullScreenWindow();
  if (!state.IsTextMode) state.CurrentAttr = state.StartupAttr = VideoAttr(AttrAtCursor() & 0x7F);
}

void Screen::Use8x8Font(bool on) {
  DetectAdapter();
  if (state.ActiveAdapter < AdapterType::Ega) return;
  pc::Regs q = CallRegs();
  // Function 1112h loads the 8x8 font; going back takes the 8x14 font on an EGA and the 8x16 one
  // on later adapters.
  q.ax = on ? 0x1112 : (state.ActiveAdapter == AdapterType::Ega ? 0x1111 : 0x1114);
  q.set_bl(0);
  Int(0x10, q);  // load a ROM font
  pc::Memory& mem = m_.mem();
  const pc::FarPtr info = pc::bda::At(pc::bda::kEgaInfo);
  const uint8_t bits = mem.Read8(info);
  mem.Write8(info, on ? uint8_t(bits | kFontLoaded8x8) : uint8_t(bits & ~kFontLoaded8x8));
  if (uint8_t(state.ModeWord) != 7) {
    q = CallRegs();
    q.ax = 0x0100;  // set cursor shape
    q.cx = on ? 0x0507 : 0x0607;
    Int(0x10, q);
  }
  DetectAdapter();
  q = CallRegs();
  // The alternate routine prints the actual number of rows, where the standard one assumes 25.
  q.ax = 0x1200;  // alternate select: alternate print-screen routine
  q.set_bl(0x20);
  Int(0x10, q);
}

bool Screen::Has8x8Font() {
  ReadVideoMode();
  DetectAdapter();
  return (state.ModeWord & kFont8x8Flag) != 0;
}

void Screen::SetActivePage(uint8_t page) {
  pc::Regs q = CallRegs();
  q.ax = uint16_t(0x0500 | page);  // select active display page
  Int(0x10, q);
  ReadVideoMode();
}

uint16_t Screen::CurrentVideoMode() { return ReadVideoMode(); }

void Screen::SetBlinkMode(bool blink) {
  uint16_t port;
  size_t index;
  switch (state.ActiveAdapter) {
    case AdapterType::Mda:
      port = kMdaModeControl;
      index = 4;
      break;
    case AdapterType::Cga:
      // Keeps the table index within 0 to 3 and leaves graphics modes alone; entry 4 serves the
      // MDA.
      if (state.ModeWord > 3) return;
      port = kCgaModeControl;
      index = state.ModeWord;
      break;
    case AdapterType::Mcga:
    case AdapterType::Ega:
    case AdapterType::Vga: {
      pc::Regs q = CallRegs();
      q.ax = 0x1003;  // toggle blink/intensity
      q.set_bl(blink ? 1 : 0);
      Int(0x10, q);
      return;
    }
    default:
      return;
  }
  // These ports cannot be read back, so the whole register value comes from the table, and blink
  // is added as bit 5.
  uint8_t value = settings.BlinkRegisterTable[index];
  if (blink) value |= kBlinkEnable;
  m_.Out(port, value);
}

void Screen::SetInColorMode(bool on) {
  const uint8_t value = uint8_t((on ? 0 : 1) << 5);
  // A word write sends the low byte, the register index, to the port and the high byte to the next
  // one: 00h for on, 20h for off.
  m_.OutWord(pc::abi::crtc::kMonoPort, uint16_t((value << 8) | pc::abi::crtc::kInColorException));
}

}  // namespace screen
