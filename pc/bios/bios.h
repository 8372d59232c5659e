// The BIOS: each part adds its components; AddBios adds them all.
#pragma once

#include "pc/board/board.h"

namespace pc {

void AddBios(Pc& pc);

// Video (INT 10h), equipment and memory size (11h, 12h), timer (08h, 1Ah,
// 1Ch), disk (13h), print screen (05h), ROM identification bytes.
void AddSystemBios(Pc& pc);
// Keyboard hardware interrupt (09h) and keyboard services (16h).
void AddKeyboardBios(Pc& pc);

}  // namespace pc
