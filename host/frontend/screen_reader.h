// Reads the PC's text screen into a Frame: mode, columns, rows and the
// active page from the BIOS data area, cells from video memory (B000h in
// mode 7, B800h otherwise), the blink bit from the mode control value the
// BIOS keeps, the caret from the CRT controller's registers.
#pragma once

#include <cstdint>

#include "host/frontend/frame.h"
#include "pc/pc.h"

namespace frontend {

// The caret a CRTC cursor start/end pair draws in a character cell of
// `char_height` scan lines.
CaretShape ClassifyCursor(uint8_t start, uint8_t end, int char_height);

// Only call while the guest does not run (harness idle, or inside
// Machine::WithBaton).
Frame ReadFrame(pc::Pc& pc);

}  // namespace frontend
