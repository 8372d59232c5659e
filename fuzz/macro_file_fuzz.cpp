// The macro file reader on arbitrary bytes: what it accepts keeps to the
// file's limits and encodes back to the bytes it came from; a refused file
// keeps only whole records that lie before the refused one. Records that
// list as text build back into the same records.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "keylo/macro_file_format.h"
#include "keylo/macro_file_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const keylo::ParsedMacroFile p = keylo::ParseMacroFile(bytes);
  for (const keylo::MacroFileRecord& r : p.records)
    if (r.keys.size() > keylo::kMacroFileMaxKeys || r.name.size() > keylo::kMacroFileMaxName) std::abort();
  const std::vector<uint8_t> again = keylo::EncodeMacroFile(p.records);
  const size_t whole = p.status == keylo::MacroFileStatus::Ok ? size : p.bad_offset;
  if (p.status == keylo::MacroFileStatus::Ok || p.status == keylo::MacroFileStatus::BadRecord) {
    if (again.size() != whole || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
  } else if (!p.records.empty()) {
    std::abort();
  }
  const keylo::MacroTextResult listed = keylo::ListMacroText(p.records);
  if (listed.ok) {
    std::vector<keylo::MacroFileRecord> back;
    std::string error;
    bool all_filled = true;
    for (const keylo::MacroFileRecord& r : p.records) all_filled = all_filled && !r.keys.empty();
    if (keylo::BuildMacroText(listed.text, back, error) != all_filled) std::abort();
    if (all_filled && back != p.records) std::abort();
  }
  return 0;
}
