#include "pc/pc.h"

namespace pc {

void AddDevices(Pc&) {}

}  // namespace pc
