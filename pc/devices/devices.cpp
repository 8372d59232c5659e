#include "pc/devices/devices.h"

#include <memory>

#include "pc/devices/pit.h"
#include "pc/devices/speaker.h"
#include "pc/devices/system_control.h"
#include "pc/devices/video_card.h"

namespace pc {

// The chips on the main board and the display adapter. The keyboard
// controller is added with the keyboard BIOS.
void AddDevices(Pc& pc) {
  Machine& m = pc.machine();
  // Port 61h is shared by the keyboard controller and the speaker.
  SystemControlPort& port61 = pc.Add(std::make_unique<SystemControlPort>());
  m.ports().Attach(SystemControlPort::kPort, SystemControlPort::kPort, &port61);
  Pit& pit = pc.Add(std::make_unique<Pit>(m));
  pc.Add(std::make_unique<Speaker>(m, pit, port61));
  pc.Add(std::make_unique<VideoCard>(m, pc.config().adapter));
}

}  // namespace pc
