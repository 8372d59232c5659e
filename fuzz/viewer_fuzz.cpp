// The help window on arbitrary help files: open (with and without the
// names loaded), then every topic shown and walked with the page,
// cross-reference, follow, back and index keys, in a window of twelve rows
// and one of three. Nothing may be read or written outside the buffers, and
// closing must give back every block and the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "viewer/tests/file_pc.h"

using namespace viewer::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool prepare : {false, true}) {
    FilePc m;
    m.file.assign(data, data + size);
    viewer::HelpWindow* hw = nullptr;
    if (m.unit.OpenHelp("HELP.HLP", 2, 2, 12, 4, kTestColors, prepare, hw) != viewer::OpenOk) {
      if (m.opens != m.closes || m.pc.heap.outstanding() != 0) std::abort();
      continue;
    }
    const uint16_t slots = hw->Header.TopicSlots;
    for (uint32_t t = 0; t <= slots + 1u && t <= 64; ++t) {
      m.unit.PlaceHelp(*hw, 2, 2, (t + prepare) % 2 ? 4 : 13);
      m.Keys({kPgDn, kPgDn, kRight, kDown, kEnd, kUp, kLeft, kHome, kPgDn, kEnter, kAltF1, kF1, kDown,
              kRight, kEnd, kEnter, kRight, kEnter});
      m.unit.ShowTopic(*hw, uint16_t(t));
      m.unit.ShowPrevious(*hw);
      m.keys.clear();
      m.unit.HideHelp(*hw);
    }
    m.Keys({kEnd, kPgUp, kEnter});
    m.unit.PickFromIndex(*hw);
    m.unit.TopicAtScreen(*hw, 3, 3, true, [](std::string_view, std::string_view) { return false; });
    m.unit.CloseHelp(hw);
    if (hw || m.opens != m.closes || m.pc.heap.outstanding() != 0 || m.pc.heap.bad_frees != 0) std::abort();
  }
  return 0;
}
