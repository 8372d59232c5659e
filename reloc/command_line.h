// The tool's command line: the file name (asked for when there are no
// arguments), the hexadecimal segment list, and the three names formed
// from the file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dosapi/file_api.h"
#include "reloc/messages.h"
#include "reloc/reloc_tables.h"

namespace reloc {

// Longest name a name buffer holds (80 characters with the terminating zero).
inline constexpr size_t kMaxNameLength = 79;

// The arguments of a DOS command tail: the words between blanks and tabs.
std::vector<std::string> CommandTailArgs(std::string_view tail);

// Reads a number the way the formatted-input conversion "%x" does: optional
// blanks, an optional sign, an optional 0x or 0X, hexadecimal digits up to
// the first other character. Nothing when no digit is found. The value is
// kept modulo 65536, as a 16-bit segment value.
std::optional<uint16_t> ScanHex(std::string_view text);

// Fills `list` from the arguments after the file name. The first argument
// without a number ends the list; a 17th value gives Msg::TooManyListed.
Msg ParseSegmentList(const std::vector<std::string>& args, SegmentList& list);

// Prints the prompt and reads one whitespace-delimited word from standard
// input; empty when input ends first.
std::string PromptForName(pc::dosapi::FileApi& io);

struct FileNames {
  std::string input;   // ".EXE" appended when the name has no "."
  std::string temp;    // from the last "." on replaced by ".EX$"
  std::string backup;  // from the last "." on replaced by ".BAK"
};

// Forms the three names; nothing when the name is empty or one of them
// would not fit a name buffer. With `host_conventions` only the file part of
// a host path counts for the ".", added extensions follow the name's case
// and there is no name buffer to fit.
std::optional<FileNames> FormNames(std::string_view name, bool host_conventions = false);

}  // namespace reloc
