// The two builds of the relocation tool. They share every step and differ
// only in what the segment list on the command line means and in two
// message texts.
#pragma once

#include <cstdint>

namespace reloc {

enum class Build : uint8_t {
  Ignore,  // quibex: listed segments are left out of the block
  Keep,    // quibex-keep: listed segments stay in the rebuilt relocation table
};

}  // namespace reloc
