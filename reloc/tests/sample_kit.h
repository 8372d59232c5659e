// Sample executables for the tests: assembled from reloc/samples by fasm,
// and read or reshaped through their header fields.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reloc/build.h"
#include "reloc/reloc_tables.h"
#include "pc/tests/mem_file_api.h"

namespace reloc::testing {

using Bytes = std::vector<uint8_t>;
using pc::dosapi::testing::MemFileApi;

bool HaveFasm();
#define RELOC_REQUIRE_FASM()            \
  if (::reloc::testing::HaveFasm()) { \
  } else                                \
    GTEST_SKIP() << "fasm is not installed"


// Assembles reloc/samples/`source` with "-d" `defines`; empty (and a test
// failure) when fasm fails.
Bytes Assemble(const std::string& source, const std::vector<std::string>& defines = {});

// segments.asm: `segs` segments k * 1000h with `per` entries each (offsets
// 0, 2, 4, ...), `pad` bytes after the code.
Bytes Segments(int segs, int per, int pad = 0);

uint16_t Word(const Bytes& b, size_t at);
void SetWord(Bytes& b, size_t at, uint16_t value);
int32_t ImageOf(const Bytes& exe);

// The relocation table as entries, and the same number of entries put back.
std::vector<RelocEntry> TableOf(const Bytes& exe);
void SetTable(Bytes& exe, const std::vector<RelocEntry>& entries);

// Moves the relocation table to `offset`, which must leave it inside the header.
void MoveTable(Bytes& exe, uint16_t offset);

// What every run prints first: a newline, the banner line.
std::string Head(Build build);
// A failure line with its leading newline.
std::string Fails(std::string_view text);
bool EndsWith(const std::string& s, const std::string& tail);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace reloc::testing
