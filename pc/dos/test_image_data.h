// Initialised data of the test program DOSTEST, which the build writes onto
// its drive (the data path of dospc_drive_exe, used by tests).
#pragma once

#include <cstdint>
#include <vector>

namespace pc::dos {

inline constexpr char kTestImageMarker[] = "dostest data block";
std::vector<uint8_t> TestImageData();

}  // namespace pc::dos
