// Stand-ins for the drivers and resident programs that programs look for:
// a print spooler (INT 2Fh), an expanded-memory driver (INT 67h and the
// device EMMXXXX0) and a mouse driver (INT 33h). Each one is added only when
// the PcConfig asks for it, so programs can meet a PC without it. Each boots
// after DOS, takes a memory block of its own from the DOS arena (owner DOS,
// named after the driver) and registers its handlers inside that block.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/board/board.h"

namespace pc::standins {

void AddStandIns(Pc& pc);

// A memory block for a driver, owned by DOS and named; 0 when none is free.
uint16_t AllocateDriverBlock(Pc& pc, uint16_t paragraphs, std::string_view name);

}  // namespace pc::standins
