/*
 * Hooks vectors through a registry on the fixture's machine and checks the vectors and entries
 * after refused, accepted and undone hooks.
 */
#include "resident/hook_registry.h"

#include "resident/tests/mini_dos.h"

namespace resident {
namespace {

using testing::ResidentFixture;
using HookRegistryTest = ResidentFixture;

TEST_F(HookRegistryTest, RefusesEntriesOutOfRangeOrInUseAndChangesNothing) {
  HookRegistry reg(m);
  const FarPtr before = m.Vector(0x60);
  EXPECT_FALSE(reg.HookVector(0x60, 0, FarPtr{0x2000, 0x10}));
  // 0 and 21 lie just outside the entry range; 20 is still accepted below.
  EXPECT_FALSE(reg.HookVector(0x60, 21, FarPtr{0x2000, 0x10}));
  EXPECT_EQ(m.Vector(0x60), before);
  EXPECT_TRUE(reg.HookVector(0x60, 20, FarPtr{0x2000, 0x10}));
  EXPECT_FALSE(reg.HookVector(0x61, 20, FarPtr{0x2000, 0x20}));
  EXPECT_EQ(m.Vector(0x61), before);
  EXPECT_EQ(reg.Entry(20).PreviousHandler, before);
  reg.UnhookVector(19);  // not in use: nothing
  EXPECT_EQ(m.Vector(0x60), (FarPtr{0x2000, 0x10}));
}

TEST_F(HookRegistryTest, UnhookAllRestoresTheVectorFromBeforeTheFirstHook) {
  HookRegistry reg(m);
  const FarPtr original = m.Vector(0x16);
  ASSERT_TRUE(reg.HookVector(0x16, 7, FarPtr{0x2000, 0x10}));   // manager
  ASSERT_TRUE(reg.HookVector(0x16, 12, FarPtr{0x2000, 0x20}));  // macro engine, on top
  EXPECT_EQ(reg.Entry(12).PreviousHandler, (FarPtr{0x2000, 0x10}));
  // Entry 12 saved entry 7's handler, so it must be undone first. In the opposite order 16h would
  // end up at 2000:0010 instead of the original.
  reg.UnhookAll();
  EXPECT_EQ(m.Vector(0x16), original);
  EXPECT_FALSE(reg.Entry(7).InUse);
  EXPECT_TRUE(reg.Entry(7).PreviousHandler.IsNull());
}

}  // namespace
}  // namespace resident
