// Finding out which adapter drives the screen, in which mode, with how many
// rows and at which segment.
#include "pc/abi/bda.h"
#include "screen/screen.h"

namespace screen {

namespace {
constexpr uint8_t kUnusable = 0xFF;
// Display combination codes 0-0Ch: the adapter that drives the display, and
// the adapter class it stands for when picking the best one.
constexpr uint8_t kActiveByCode[13] = {kUnusable, 0, 1, kUnusable, 3, 3, 5, 4, 4, kUnusable, 2, 2, 2};
constexpr uint8_t kBestByCode[13] = {0, 0, 0, 0, 3, 3, 5, 4, 4, 0, 2, 2, 2};

constexpr uint16_t kMonoStatusPort = 0x3BA;
constexpr int kVsyncPolls = 32768;
}  // namespace

void Screen::RefreshScreenState() {
  ReadVideoMode();
  DetectAdapter();
  state.HerculesCard = DetectHercules();
  state.AvoidSnow = state.ActiveAdapter == AdapterType::Cga && !state.CompaqOrZenithRom;
  FullScreenWindow();
}

uint8_t Screen::ReadVideoMode() {
  pc::Regs q = CallRegs();
  q.ax = 0x0F00;  // get video mode
  Int(0x10, q);
  const uint8_t mode = q.al() & 0x7F;
  state.ModeWord = uint16_t((state.ModeWord & 0xFF00) | mode);
  state.Columns = state.TargetColumns = q.ah();
  state.Page = q.bh();
  state.IsTextMode = true;

  uint16_t segment;
  if (mode == 7) {
    segment = kMonoSegment;
  } else {
    segment = uint16_t(kColorSegment + (Bda16(pc::bda::kPageStart) >> 4));
    if (mode > 3) state.IsTextMode = false;
  }
  state.ScreenSegment = state.TargetSegment = segment;

  state.ShadowBufferInUse = false;
  if (settings.ProbeShadowBuffer) {
    q = CallRegs();
    q.ax = 0xFE00;  // multitasker: get shadow video buffer
    q.es = segment;
    q.di = 0;
    Int(0x10, q);
    if (q.es != segment) {
      state.ScreenSegment = state.TargetSegment = q.es;
      state.ShadowBufferInUse = true;
    }
  }
  return mode;
}

void Screen::DetectAdapter() {
  state.Rows = 25;
  state.LastRowIndex = 24;
  state.ModeWord &= uint16_t(~kFont8x8Flag);
  const bool mono_mode = uint8_t(state.ModeWord) == 7;
  const AdapterType plain = mono_mode ? AdapterType::Mda : AdapterType::Cga;

  bool rows_from_bios = false;
  if (settings.AdapterOverride <= 4) {
    state.ActiveAdapter = state.BestAdapter = AdapterType(settings.AdapterOverride);
    if (settings.AdapterOverride <= 1) {
      state.BestAdapter = AdapterType::Mda;
      state.ActiveAdapter = plain;
      return;
    }
    rows_from_bios = true;
  }

  if (!rows_from_bios) {
    pc::Regs q = CallRegs();
    q.ax = 0x1A00;  // read display combination
    Int(0x10, q);
    const uint8_t active = q.bl();
    if (q.al() == 0x1A && active <= 0x0C && kActiveByCode[active] != kUnusable) {
      state.ActiveAdapter = AdapterType(kActiveByCode[active]);
      uint8_t picked = active;
      if (q.bh() != 0 && q.bh() <= 0x0C && q.bh() >= active) picked = q.bh();
      state.BestAdapter = AdapterType(kBestByCode[picked]);
      rows_from_bios = true;
    }
  }

  if (!rows_from_bios) {
    state.ActiveAdapter = state.BestAdapter = AdapterType::Ega;
    pc::Regs q = CallRegs();
    q.ax = 0x1200;  // alternate select: return EGA information
    q.bx = 0xFF10;
    q.cx = 0xFFFF;
    Int(0x10, q);
    if (q.cx == 0xFFFF || q.bh() > 1) {
      state.BestAdapter = AdapterType::Mda;
      state.ActiveAdapter = plain;
      return;
    }
    const bool ega_mono = q.bh() == 1;
    if (ega_mono != mono_mode) {
      state.ActiveAdapter = plain;  // the EGA is there but drives the other display
      return;
    }
  }

  state.LastRowIndex = Bda8(pc::bda::kRowsMinus1);
  state.Rows = uint16_t(state.LastRowIndex + 1);
  if (state.Columns == 80 && state.Rows != 25 &&
      ((state.Rows == 43 && state.ActiveAdapter == AdapterType::Ega) ||
       (state.Rows == 50 && state.ActiveAdapter == AdapterType::Vga))) {
    state.ModeWord |= kFont8x8Flag;
  }
}

HerculesKind Screen::DetectHercules() {
  if (state.ActiveAdapter != AdapterType::Mda) return HerculesKind::NoHercules;
  pc::Regs q = CallRegs();
  Int(0x11, q);  // equipment word
  if ((q.ax & 0x30) != 0x30) return HerculesKind::NoHercules;
  // Only a Hercules card toggles bit 7 of the status port with vertical sync.
  const uint8_t first = m_.In(kMonoStatusPort) & 0x80;
  bool toggled = false;
  for (int i = 0; i < kVsyncPolls && !toggled; ++i)
    toggled = (m_.In(kMonoStatusPort) & 0x80) != first;
  if (!toggled) return HerculesKind::NoHercules;
  switch (m_.In(kMonoStatusPort) & 0x70) {
    case 0x50: return HerculesKind::InColorCard;
    case 0x10: return HerculesKind::HgcPlus;
    default: return HerculesKind::Hgc;
  }
}

}  // namespace screen
