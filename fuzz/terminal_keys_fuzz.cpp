// The terminal key decoder and the key sequencer on arbitrary terminal
// input. Byte 0, bit 0: the kitty protocol's event types are on; the rest
// is what the terminal sends. The bytes decode to the same events whether
// they come at once or one at a time (a sequence split over reads is held
// back, not misread); after a pause nothing is held back; every key is a
// known one; and the key changes the sequencer makes of the events never
// release a key that is not down and, once it lets go of everything,
// leave no key down.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "host/frontend/key_decoder.h"
#include "host/frontend/key_sequencer.h"

namespace {

using frontend::InputEvent;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<InputEvent> Decode(std::string_view bytes, bool kitty, bool byte_by_byte) {
  frontend::KeyDecoder d;
  d.SetKittyEvents(kitty);
  std::vector<InputEvent> out;
  auto add = [&out](std::vector<InputEvent> events) { out.insert(out.end(), events.begin(), events.end()); };
  if (byte_by_byte) {
    for (size_t i = 0; i < bytes.size(); ++i) add(d.Feed(bytes.substr(i, 1)));
  } else {
    add(d.Feed(bytes));
  }
  add(d.Timeout());
  Check(!d.Pending());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool kitty = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<InputEvent> events = Decode(bytes, kitty, false);
  Check(events == Decode(bytes, kitty, true));

  frontend::KeySequencer seq;
  std::vector<frontend::KeyChange> changes;
  for (const InputEvent& e : events) {
    if (e.type == InputEvent::Type::Key) Check(e.key == frontend::PcKey::None || pc::IsKnownKey(e.key));
    seq.Add(e, changes);
  }
  seq.ReleaseAll(changes);
  std::map<frontend::PcKey, bool> down;
  for (const frontend::KeyChange& c : changes) {
    Check(pc::IsKnownKey(c.key));
    if (!c.pressed) Check(down[c.key]);  // a press of a held key is a repeat
    down[c.key] = c.pressed;
  }
  for (const auto& [key, held] : down) Check(!held);
  return 0;
}
