/*
 * Resets the keyboard state in the BIOS data area at boot and installs INT 09h and INT 16h. Both
 * handlers share their flags through Get, Set and SetBits, which go to the PC's memory each time,
 * so a flag that a program writes itself counts from the next read.
 */
#include "pc/bios/keyboard_bios.h"

#include "pc/abi/bda.h"
#include "pc/bios/bios.h"
#include "pc/bios/rom_map.h"

namespace pc {

namespace {
constexpr uint16_t kAreaBytes = 256;
}  // namespace

KeyboardBios::KeyboardBios(Pc& pc, Kbc& kbc)
    : m_(pc.machine()),
      kbc_(kbc),
      kind_(pc.config().keyboard),
      buffer_(pc.mem()),
      arena_(pc.machine(), rom::Slot(rom::kKeyboardArea, 0), kAreaBytes, "BIOS") {}

void KeyboardBios::Boot(Pc&) {
  buffer_.Reset();
  Set(bda::kShiftFlags, 0);  // Num Lock starts off
  Set(bda::kShiftFlags2, 0);
  Set(bda::kAltKeypad, 0);
  Set(bda::kKbdStatus3, kind_ == KeyboardKind::Enhanced101 ? kEnhancedKeyboard : 0);
  Set(bda::kKbdLeds, 0);
  int09_ = arena_.Add("INT 09h keyboard", [this](Regs& r) { return Int09(r); });
  int16_ = arena_.Add("INT 16h keyboard services", [this](Regs& r) { return Int16(r); });
  m_.SetVector(0x09, int09_);
  m_.SetVector(0x16, int16_);
  // INT 09h raises Ctrl-Break (1Bh) and print screen (05h): where no other
  // part of the BIOS has put a handler, they return at once.
  const FarPtr iret{rom::kSegment, rom::kIretByte};
  for (uint8_t v : {uint8_t(0x1B), uint8_t(0x05)}) {
    // A handler already installed is kept; the empty vectors share a single IRET byte.
    if (m_.Vector(v).IsNull()) {
      m_.mem().Write8(iret, kIretOpcode);
      m_.SetVector(v, iret);
    }
  }
}

uint8_t KeyboardBios::Get(uint16_t offset) const { return m_.mem().Read8(bda::At(offset)); }

void KeyboardBios::Set(uint16_t offset, uint8_t value) { m_.mem().Write8(bda::At(offset), value); }

// Leaves the other bits as they were: clearing 02h in 03h gives 01h.
void KeyboardBios::SetBits(uint16_t offset, uint8_t bits, bool on) {
  const uint8_t v = Get(offset);
  Set(offset, on ? uint8_t(v | bits) : uint8_t(v & ~bits));
}

void AddKeyboardBios(Pc& pc) {
  // The controller is created first because KeyboardBios keeps a reference to it.
  Kbc& kbc = pc.Add(std::make_unique<Kbc>(pc.machine()));
  pc.Add(std::make_unique<KeyboardBios>(pc, kbc));
}

}  // namespace pc
