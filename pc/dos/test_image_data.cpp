/*
 * Copies the marker text, its closing zero included, into a new byte vector.
 */
#include "pc/dos/test_image_data.h"

#include <cstring>

namespace pc::dos {

std::vector<uint8_t> TestImageData() {
  std::vector<uint8_t> data(sizeof kTestImageMarker);
  std::memcpy(data.data(), kTestImageMarker, sizeof kTestImageMarker);
  return data;
}

}  // namespace pc::dos
