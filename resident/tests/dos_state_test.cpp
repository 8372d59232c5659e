/*
 * Runs a table of DOS versions and InDOS addresses through LocateCritErr and compares all three
 * fields of each result.
 */
#include "resident/dos_state.h"

#include <gtest/gtest.h>

namespace resident {
namespace {

// Where the critical-error byte is found for each DOS version.
TEST(DosStateTest, CriticalErrorByteByVersion) {
  struct Case {
    uint8_t major, minor;
    uint16_t in_dos_offset;
    int16_t crit_delta;  // relative to InDOS
    bool known, dos3;
  };
  // In the two 3.0 rows the InDOS offset alone decides: 019Ch puts the byte at 019Bh, 0200h puts
  // it at 0056h. Where the place is not known, the delta is 0, so the address returned is InDOS
  // itself.
  const Case cases[] = {
      {2, 0, 0x0100, +1, true, false},   {2, 11, 0x0100, +1, true, false},
      {3, 0, 0x019C, -1, true, true},    {3, 0, 0x0200, -0x01AA, true, true},
      {3, 5, 0x0100, 0, false, true},    {3, 10, 0x0100, -1, true, true},
      {3, 30, 0x0100, -1, true, true},   {5, 0, 0x0100, -1, true, true},
      {5, 99, 0x0100, -1, true, true},   {6, 0, 0x0100, 0, false, true},
      {6, 22, 0x0100, 0, false, true},   {10, 0, 0x0100, 0, false, true},
      {20, 0, 0x0100, 0, false, true},
  };
  for (const Case& c : cases) {
    const FarPtr in_dos{0x0070, c.in_dos_offset};
    const CritErrLocation loc = LocateCritErr({c.major, c.minor}, in_dos);
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    EXPECT_EQ(loc.address, in_dos.Plus(c.crit_delta));
    EXPECT_EQ(loc.known, c.known);
    EXPECT_EQ(loc.dos3_or_later, c.dos3);
  }
}

}  // namespace
}  // namespace resident
