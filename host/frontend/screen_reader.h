// Reads the PC's text screen into a Frame: what the display adapter's
// registers say the monitor shows (CRTC start address, cursor location and
// shape, the blink bit), the cells from the video memory they point at.
// What the BIOS data area says of the screen is read by the harness's
// screen capture (pc/harness/screen_capture.h), not here.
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
