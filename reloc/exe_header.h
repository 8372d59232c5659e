// The 28-byte header of a DOS executable (pc/abi/exe_header.h) as the tool
// reads and writes it, and the sizes derived from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/abi/exe_header.h"

namespace reloc {

using pc::abi::ExeHeader;
using pc::abi::kExeHeaderSize;
using pc::abi::kExeSignature;
inline constexpr auto DecodeHeader = pc::abi::DecodeExeHeader;
inline constexpr auto EncodeHeader = pc::abi::EncodeExeHeader;

// Header plus load module: the part of the file the loader reads.
int32_t ImageSize(const ExeHeader& h);

// Sets pages and bytes-in-last-page for an image of `size` bytes. False,
// with the header unchanged, when the page count does not fit its word.
bool SetImageSize(ExeHeader& h, int32_t size);

}  // namespace reloc
