#include <memory>

#include "pc/devices/pit.h"
#include "pc/devices/speaker.h"
#include "pc/devices/video_card.h"
#include "pc/pc.h"

namespace pc {

// The chips on the main board and the display adapter. The keyboard
// controller is added with the keyboard BIOS.
void AddDevices(Pc& pc) {
  Machine& m = pc.machine();
  Pit& pit = pc.Add(std::make_unique<Pit>(m));
  pc.Add(std::make_unique<Speaker>(m, pit, pc.system_port()));
  pc.Add(std::make_unique<VideoCard>(m, pc.config().adapter));
}

}  // namespace pc
