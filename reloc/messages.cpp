/*
 * Looks up the text for a failure number and prints it as a report. Numbers whose wording depends
 * on the build are handled in MessageText, the others come from the shared table.
 */
#include "reloc/messages.h"

#include <array>
#include <string>

namespace reloc {

namespace {

// Messages 1-18, the same in both builds.
constexpr std::array<std::string_view, 18> kShared = {
    "Input file open error",
    "Output file open error",
    "Header read error",
    "Not an EXE file",
    "File seek error",
    "Input file read error",
    "Input file read byte count error",
    "Output file write error",
    "Output file write byte count error",
    "Input file close error",
    "Output file close error",
    "Backup file deletion error",
    "Old EXE file rename error",
    "New EXE file rename error",
    "",  // 15 names the list and differs per build
    "Relocation table too large",
    "Too many segments in table",
    "Too many relocations in segment",
};

// Also the answer for 0, for negative numbers and for 19 in the ignore build.
constexpr std::string_view kUnknown = "Unknown internal error";

}  // namespace

std::string_view MessageText(Build build, int number) {
  // Tested before the table lookup, which would return the empty placeholder for 15.
  if (number == 15) return build == Build::Keep ? "Too many keep segments" : "Too many ignored segments";
  if (number >= 1 && number <= 18) return kShared[size_t(number - 1)];
  if (build == Build::Keep && number == 19) return "Too many relocations in new base";
  return kUnknown;
}

void PrintFailure(pc::dosapi::FileApi& io, Build build, int number) {
  std::string line = "\nQUIBEX failed:  ";
  line += MessageText(build, number);
  line += '\n';
  // The line is put together first, so it goes out in a single call.
  io.WriteReport(line);
}

}  // namespace reloc
