// Reads the PC's text screen into a Frame. With a display adapter in the
// PC, from what its registers say the monitor shows (CRTC start address,
// cursor location and shape, the blink bit); otherwise from the BIOS data
// area: mode, columns, rows, page start, cursor and the mode control value
// at 0040:0065. Cells come from video memory (B000h in mode 7, else B800h).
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
