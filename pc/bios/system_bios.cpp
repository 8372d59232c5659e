#include "pc/bios/bios.h"

namespace pc {

void AddSystemBios(Pc&) {}

}  // namespace pc
