// Stand-ins for the drivers and resident programs that programs look for:
// a print spooler (INT 2Fh), an expanded-memory driver (INT 67h and the
// device EMMXXXX0) and a mouse driver (INT 33h). Each one is added only when
// the PcConfig asks for it, so programs can meet a PC without it.
#pragma once

#include "pc/pc.h"

namespace pc::standins {

void AddStandIns(Pc& pc);

}  // namespace pc::standins
