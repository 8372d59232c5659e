// A screen unit on the test BIOS, started as a program would start it.
#pragma once

#include <gtest/gtest.h>

#include "screen/screen.h"
#include "screen/tests/fake_bios.h"

namespace screen::testing {

struct ScreenTest : ::testing::Test {
  FakeBios bios;
  Screen s{bios.m, bios.program_arena};

  void Start() { s.StartScreen(); }
  pc::Memory& mem() { return bios.m.mem(); }
};

}  // namespace screen::testing
