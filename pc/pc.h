// The assembled PC: the board (pc/board/board.h) with its devices, BIOS, DOS
// and stand-ins, built from a PcConfig. Each part is a Component that
// installs itself at boot, in the order a real PC comes up: devices, BIOS,
// DOS, then the drivers and resident programs DOS would load.
#pragma once

#include <functional>

#include "pc/board/board.h"

namespace pc {

// Each part adds its components: AddDevices (pc/devices/devices.h), AddBios
// (pc/bios/bios.h), AddDos and DefaultGuestMain (pc/dos/dos.h), AddStandIns
// (pc/standins/standins.h); pc.cpp calls them in that order.

}  // namespace pc
