// The key-script parser on arbitrary input: it either accepts the script,
// giving balanced key changes of known keys, or refuses it with a message
// and no key changes at all.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "pc/abi/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const pc::ParsedScript p = pc::ParseKeyScript(script);
  if (!p.ok) {
    if (p.error.empty() || !p.events.empty()) std::abort();
    return 0;
  }
  std::map<pc::PhysicalKey, int> down;
  for (const pc::ScriptEvent& e : p.events) {
    if (e.kind == pc::ScriptEvent::Kind::Wait) {
      if (e.ms < 0) std::abort();
      continue;
    }
    if (!pc::IsKnownKey(e.key)) std::abort();
    down[e.key] += e.kind == pc::ScriptEvent::Kind::Press ? 1 : -1;
  }
  // Without <press>/<release> (in any case), every key that goes down comes up again.
  std::string lower(script);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("<press") == std::string::npos && lower.find("<release") == std::string::npos) {
    for (const auto& [key, n] : down)
      if (n != 0) std::abort();
  }
  return 0;
}
