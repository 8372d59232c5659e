#include "pc/standins/standins.h"

#include "pc/dos/dos.h"
#include "pc/standins/ems_driver.h"
#include "pc/standins/mouse_driver.h"
#include "pc/standins/print_spooler.h"

namespace pc::standins {

void AddStandIns(Pc& pc) {
  if (pc.config().spooler) pc.Add(std::make_unique<PrintSpooler>());
  if (pc.config().ems) pc.Add(std::make_unique<EmsDriver>());
  if (pc.config().mouse) pc.Add(std::make_unique<MouseDriver>());
}

// The result 0 covers both a PC without DOS and a refused allocation; the drivers then leave their
// vectors uninstalled.
uint16_t AllocateDriverBlock(Pc& pc, uint16_t paragraphs, std::string_view name) {
  dos::Dos* d = pc.Find<dos::Dos>();
  if (!d) return 0;
  uint16_t seg = 0, largest = 0;
  if (d->arena().Allocate(paragraphs, dos::kOwnerDos, seg, largest) != dos::DosError::None) return 0;
  d->arena().SetName(seg, name);
  return seg;
}

}  // namespace pc::standins
