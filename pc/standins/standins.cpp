#include "pc/standins/standins.h"

namespace pc::standins {

void AddStandIns(Pc&) {}

}  // namespace pc::standins
