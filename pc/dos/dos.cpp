/*
 * Adds nothing to the PC; the default guest main waits for events forever.
 */
#include "pc/pc.h"

namespace pc {

void AddDos(Pc&) {}

std::function<void(Machine&)> DefaultGuestMain(Pc&) {
  return [](Machine& m) {
    for (;;) m.WaitForEvent();
  };
}

}  // namespace pc
