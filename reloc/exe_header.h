// The 28-byte header of a DOS executable (pc/abi/exe_header.h) and the
// sizes derived from it, under the tool's names.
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
inline constexpr auto ImageSize = pc::abi::ExeImageBytes;
// Pages and bytes-in-last-page for a new size (false when it cannot be said).
inline constexpr auto SetImageSize = pc::abi::SetExeImageBytes;

}  // namespace reloc
