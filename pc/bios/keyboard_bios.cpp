#include "pc/bios/bios.h"

namespace pc {

void AddKeyboardBios(Pc&) {}

}  // namespace pc
