/*
 * Answers the display adapter's ports and condenses its registers into a DisplayView for whoever
 * draws the screen. Guest writes land in the CRTC, attribute, misc output and mode control state,
 * and View derives the screen's layout from that state on request. The status port is computed
 * from the machine's clock at the moment of the read, so no raster events are scheduled. The
 * adapter's traits decide which ports respond and which registers View consults.
 */
#include "pc/devices/video_card.h"

namespace pc {

namespace {

// Raster timing in timer cycles: a colour monitor draws 262 lines of about
// 63.7 us (15.7 kHz, 60 Hz frames); a monochrome one 370 lines of 54 us
// (18.4 kHz, 50 Hz frames).
struct Raster {
  Cycles line;          // cycles per scan line
  Cycles hblank;        // cycles of horizontal retrace at the end of each line
  int lines;            // lines per frame
  int visible;          // displayed lines; the rest are vertical blanking
  int vsync_first;      // first line of the vertical sync pulse
  int vsync_lines;
};
constexpr Raster kColourRaster{76, 16, 262, 200, 224, 16};
constexpr Raster kMonoRaster{65, 11, 370, 350, 354, 16};

struct Beam {
  bool hblank, vblank, vsync;
};

// Finds the beam's place from the time alone, with frames counted from cycle 0. A colour frame is
// 76 * 262 = 19912 cycles, so at cycle 20000 the beam is 88 cycles into the second frame: row 1,
// column 12, outside both blankings. Horizontal blanking begins at column 60.
Beam BeamAt(const Raster& r, Cycles now) {
  const Cycles t = now % (r.line * Cycles(r.lines));
  const int row = int(t / r.line);
  const Cycles col = t % r.line;
  return Beam{col >= r.line - r.hblank, row >= r.visible,
              row >= r.vsync_first && row < r.vsync_first + r.vsync_lines};
}

}  // namespace

VideoCard::VideoCard(Machine& m, Adapter kind) : m_(m), kind_(kind), traits_(TraitsOf(kind)) {
  // Bit 0 selects the colour ports in MonoIo, so a colour EGA or VGA starts at 3Dxh.
  if (traits_.ega_class && traits_.colour && !traits_.mono_monitor) misc_ = 0x01;
}

void VideoCard::Boot(Pc&) {
  // Both blocks are attached whatever the adapter, because an EGA or VGA can switch between them
  // at run time; In returns FFh for ports that do not respond.
  m_.ports().Attach(0x3B0, 0x3BF, this);
  if (traits_.ega_class) m_.ports().Attach(0x3C0, 0x3CF, this);
  m_.ports().Attach(0x3D0, 0x3DF, this);
}

bool VideoCard::MonoIo() const {
  if (traits_.ega_class) return (misc_ & 0x01) == 0;
  return traits_.mono;
}

// Not a pure read: on EGA and VGA it also makes the next attribute port write an index.
uint8_t VideoCard::Status() {
  const bool mono = MonoIo();
  const Beam b = BeamAt(mono ? kMonoRaster : kColourRaster, m_.Now());
  if (traits_.ega_class) {
    attr_data_next_ = false;  // reading input status 1 resets the flip-flop
    return uint8_t((b.hblank || b.vblank ? kDisplayDisabled : 0) | (b.vsync ? kVerticalRetrace : 0));
  }
  if (traits_.hercules) {
    // The sync bit is inverted here: it is set outside the pulse and clear during it.
    return uint8_t((b.hblank ? 0x01 : 0) | traits_.hercules_id | (b.vsync ? 0 : kHerculesVsync));
  }
  if (mono) return uint8_t(0xF0 | (b.hblank ? 0x01 : 0));  // MDA: bits 4-7 float high
  return uint8_t((b.hblank || b.vblank ? kDisplayDisabled : 0) | (b.vsync ? kVerticalRetrace : 0));
}

uint8_t VideoCard::In(uint16_t port) {
  const bool mono = MonoIo();
  const uint16_t crtc = crtc_port();
  if (port == crtc) return crtc_.index();
  if (port == crtc + 1) return crtc_.ReadData();
  if ((port == kMonoStatus && mono) || (port == kColourStatus && !mono)) return Status();
  if (traits_.ega_class) {
    if (port == kAttribute) return attr_index_;
    if (port == kAttribute + 1 && traits_.vga) return attribute(attr_index_ & 0x1F);
    if (port == kMiscOutputRead && traits_.vga) return misc_;
    // Returns before the mode control registers, which EGA and VGA do not have.
    return 0xFF;
  }
  if (port == kMonoModeControl && traits_.mono) return mode_control_;
  if (port == kColourModeControl && traits_.colour) return mode_control_;
  return 0xFF;
}

void VideoCard::Out(uint16_t port, uint8_t value) {
  const uint16_t crtc = crtc_port();
  if (port == crtc) {
    crtc_.WriteIndex(value);
    return;
  }
  if (port == crtc + 1) {
    crtc_.WriteData(value);
    return;
  }
  if (traits_.ega_class) {
    if (port == kAttribute) {
      // One port takes index and data in turn. The flip-flop advances even when the index lies
      // beyond attr_ and the value is dropped, so the guest's sequence stays in step.
      if (attr_data_next_) {
        const size_t i = attr_index_ & 0x1F;
        if (i < attr_.size()) attr_[i] = value;
      } else {
        attr_index_ = value;
      }
      attr_data_next_ = !attr_data_next_;
    } else if (port == kMiscOutput) {
      misc_ = value;
    }
    return;
  }
  if ((port == kMonoModeControl && traits_.mono) || (port == kColourModeControl && traits_.colour)) {
    mode_control_ = value;
  } else if (port == kColourSelect && traits_.colour) {
    colour_select_ = value;
  } else if (port == kHerculesConfig && traits_.hercules) {
    hercules_config_ = value;
  }
}

DisplayView VideoCard::View() const {
  DisplayView v;
  const bool mono = MonoIo();
  v.start = crtc_.start_address();
  v.cursor = crtc_.cursor_address();
  v.cursor_start = crtc_.cursor_start();
  v.cursor_end = crtc_.cursor_end();
  v.cursor_hidden = crtc_.cursor_hidden();
  // The register holds the height minus one, so the result is 1 to 32 and can divide below.
  v.char_height = (crtc_.reg(0x09) & 0x1F) + 1;
  if (traits_.ega_class) {
    const uint8_t mode = attr_[kAttrModeIndex];
    v.text = (mode & kAttrGraphics) == 0;
    v.blink = (mode & kAttrBlink) != 0;
    // EGA and VGA store the column count minus one (4Fh gives 80), while the older cards store the
    // count itself.
    v.columns = crtc_.reg(0x01) + 1;
    const uint8_t overflow = crtc_.reg(0x07);
    // Overflow bits 1 and 6 become bits 8 and 9 of the last displayed line. With 8Fh in register
    // 12h and only overflow bit 1 set, that is 18Fh = 399, so 400 lines of 16-line characters give
    // 25 rows. A partial row is not counted.
    const int display_end = crtc_.reg(0x12) | ((overflow & 0x02) << 7) | ((overflow & 0x40) << 3);
    v.rows = (display_end + 1) / v.char_height;
  } else {
    v.text = (mode_control_ & kModeGraphics) == 0;
    v.blink = (mode_control_ & kModeBlink) != 0;
    v.columns = crtc_.reg(0x01);
    v.rows = crtc_.reg(0x06);
  }
  v.segment = mono && v.text ? 0xB000 : 0xB800;
  return v;
}

}  // namespace pc
