/*
 * Adds the system parts, then the keyboard, which fills INT 05h and 1Bh only where empty.
 */
#include "pc/bios/bios.h"

namespace pc {

void AddBios(Pc& pc) {
  AddSystemBios(pc);
  AddKeyboardBios(pc);
}

}  // namespace pc
