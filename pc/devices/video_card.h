// The display adapter's registers: the CRT controller at 3B4h/3B5h or
// 3D4h/3D5h, the status port (3BAh, 3DAh) whose retrace bits follow virtual
// time, the mode control registers of the 6845 cards (3B8h, 3D8h), the
// Hercules identification bits, and on EGA/VGA the attribute controller
// (3C0h) and the misc output register (3C2h) that selects the port block.
// Video memory is plain PC memory; View() says what the monitor shows.
#pragma once

#include <array>
#include <cstdint>

#include "pc/board/board.h"
#include "pc/core/machine.h"
#include "pc/devices/adapter_traits.h"
#include "pc/devices/crtc.h"

namespace pc {

// What the monitor shows now, from the card's registers (for the front end).
struct DisplayView {
  uint16_t segment = 0xB800;  // B000h for monochrome text, B800h otherwise
  uint16_t start = 0;         // cell index of the top-left cell (CRTC start address)
  int columns = 80;
  int rows = 25;
  bool text = true;
  uint16_t cursor = 0;        // cell index of the cursor (CRTC cursor location)
  uint8_t cursor_start = 6;   // scan lines of the cursor shape
  uint8_t cursor_end = 7;
  bool cursor_hidden = false;
  int char_height = 8;        // scan lines per character row
  bool blink = true;          // attribute bit 7 blinks (else: bright background)
};

class VideoCard : public Component, public PortDevice {
 public:
  static constexpr uint16_t kMonoCrtc = abi::crtc::kMonoPort;
  static constexpr uint16_t kColourCrtc = abi::crtc::kColourPort;
  static constexpr uint16_t kMonoModeControl = 0x3B8;
  static constexpr uint16_t kMonoStatus = 0x3BA;
  static constexpr uint16_t kHerculesConfig = 0x3BF;
  static constexpr uint16_t kAttribute = 0x3C0;
  static constexpr uint16_t kMiscOutput = 0x3C2;
  static constexpr uint16_t kMiscOutputRead = 0x3CC;
  static constexpr uint16_t kColourModeControl = 0x3D8;
  static constexpr uint16_t kColourSelect = 0x3D9;
  static constexpr uint16_t kColourStatus = 0x3DA;
  // Status bits.
  static constexpr uint8_t kDisplayDisabled = 0x01;  // horizontal or vertical retrace
  static constexpr uint8_t kVerticalRetrace = 0x08;
  static constexpr uint8_t kHerculesVsync = 0x80;    // low during vertical sync
  // Mode control bits (3B8h/3D8h) and attribute mode control bits (3C0h index 10h).
  static constexpr uint8_t kModeGraphics = 0x02;
  static constexpr uint8_t kModeBlink = 0x20;
  static constexpr uint8_t kAttrModeIndex = 0x10;
  static constexpr uint8_t kAttrGraphics = 0x01;
  static constexpr uint8_t kAttrBlink = 0x08;

  VideoCard(Machine& m, Adapter kind);
  void Boot(Pc& pc) override;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  const AdapterTraits& traits() const { return traits_; }
  Adapter kind() const { return kind_; }
  const Crtc& crtc() const { return crtc_; }
  // Index port of the CRT controller that answers now (3B4h or 3D4h).
  uint16_t crtc_port() const { return MonoIo() ? kMonoCrtc : kColourCrtc; }
  uint8_t mode_control() const { return mode_control_; }
  uint8_t attribute(int index) const { return attr_[size_t(index) % attr_.size()]; }
  uint8_t misc_output() const { return misc_; }
  DisplayView View() const;

 private:
  bool MonoIo() const;
  uint8_t Status();

  Machine& m_;
  Adapter kind_;
  AdapterTraits traits_;
  Crtc crtc_;
  uint8_t mode_control_ = 0;
  uint8_t colour_select_ = 0;
  uint8_t hercules_config_ = 0;
  uint8_t misc_ = 0;
  std::array<uint8_t, 0x15> attr_{};
  uint8_t attr_index_ = 0;
  bool attr_data_next_ = false;  // the attribute controller's index/data flip-flop
};

}  // namespace pc
