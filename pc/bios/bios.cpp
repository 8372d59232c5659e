#include "pc/pc.h"

namespace pc {

void AddBios(Pc&) {}

}  // namespace pc
