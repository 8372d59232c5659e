// The chips on the main board and the display adapter, added to a PC.
#pragma once

#include "pc/board/board.h"

namespace pc {

void AddDevices(Pc& pc);

}  // namespace pc
