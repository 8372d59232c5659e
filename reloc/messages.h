// Failure messages of the tool by number, and the lines it prints for them.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/dosapi/file_api.h"
#include "reloc/build.h"

namespace reloc {

// Message numbers; 0 means success. Number 19 reads differently per build.
enum class Msg : uint8_t {
  None = 0,
  InputOpen = 1,
  OutputOpen = 2,
  HeaderRead = 3,
  NotExe = 4,
  Seek = 5,
  InputRead = 6,
  InputReadCount = 7,
  OutputWrite = 8,
  OutputWriteCount = 9,
  InputClose = 10,
  OutputClose = 11,
  BackupDelete = 12,
  OldRename = 13,
  NewRename = 14,
  TooManyListed = 15,
  TableTooLarge = 16,
  TooManySegments = 17,
  TooManyInSegment = 18,
  TooManyInBase = 19,  // keep build only
};

// Text of message `number` in `build`; numbers past the last one give the
// last one's text.
std::string_view MessageText(Build build, int number);

// Prints a newline, "QUIBEX failed:  ", the text and a newline.
void PrintFailure(pc::dosapi::FileApi& io, Build build, int number);

}  // namespace reloc
