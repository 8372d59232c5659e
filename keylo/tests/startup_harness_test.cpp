// KEYLO at the DOS prompt: installing, the second start (already installed,
// a file name, -U), and what MEM and the vector table show afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "keylo/keylo.h"
#include "keylo/tests/keylo_pc.h"

namespace keylo::testing {
namespace {

// The vector table, without 22h: DOS points that at the parent's return
// address whenever a program ends.
std::array<uint32_t, 256> Vectors(pc::Harness& h) {
  std::array<uint32_t, 256> v{};
  for (int i = 0; i < 256; ++i)
    if (i != 0x22) v[size_t(i)] = h.mem().Read32(pc::FarPtr{0, uint16_t(4 * i)});
  return v;
}

// The vectors that differ, as "nn: before -> now".
std::string ChangedVectors(const std::array<uint32_t, 256>& before, const std::array<uint32_t, 256>& now) {
  std::string out;
  for (size_t i = 0; i < 256; ++i) {
    if (before[i] == now[i]) continue;
    char b[48];
    std::snprintf(b, sizeof b, "%02zX: %08X -> %08X ", i, before[i], now[i]);
    out += b;
  }
  return out;
}

bool MemShowsKeylo(KeyloPc& run) {
  run.Type("CLS<Enter>MEM<Enter>");
  return run.Text().find("KEYLO") != std::string::npos;
}

TEST(StartupHarnessTest, InstallsWithTheBannerAndTheLoadedLine) {
  KeyloPc run;
  run.Boot();
  run.Type("CLS<Enter>KEYLO<Enter>");
  const Grid g = run.Screen();
  EXPECT_EQ(run.Row(2), "KEYLO PLUS: Macro Processor 5.21");
  EXPECT_EQ(run.Row(3), "Keyboard macros for every program. Free to copy and share.");
  EXPECT_EQ(run.Row(4), "");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt>` to activate main menu.");
  EXPECT_EQ(g.Attr(2, 0), 0x0F);  // the banner bright, the rest dim
  EXPECT_EQ(g.Attr(3, 10), 0x0F);
  EXPECT_EQ(g.Attr(5, 0), 0x07);
  EXPECT_EQ(run.LastExitCode(), 0);
  EXPECT_TRUE(MemShowsKeylo(run)) << run.Text();
}

TEST(StartupHarnessTest, SecondStartsTalkToTheResidentCopy) {
  KeyloPc run;
  run.Boot();
  const std::array<uint32_t, 256> before = Vectors(*run.h);
  run.Type("KEYLO<Enter>");
  ASSERT_TRUE(run.last_keylo);

  run.Type("CLS<Enter>KEYLO<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS already installed, press <Alt>` to see the menu.");
  EXPECT_EQ(run.LastExitCode(), 1);

  // A file name goes to the resident copy: nothing printed, exit code 0,
  // even for a file that is not there (the resident copy says so in its
  // message box). "/U" is a file name.
  for (const char* name : {"NOSUCH.MAC", "/U"}) {
    run.Type("CLS<Enter>KEYLO " + std::string(name) + "<Enter>");
    EXPECT_EQ(run.Row(6).substr(4), "\xB3 File not found.. Press any key..." + std::string(36, ' ') + "\xB3") << name;
    run.Type("<Space>");
    EXPECT_EQ(run.Row(5) + "|" + run.Row(6), "|C:\\>") << run.Text();
    EXPECT_EQ(run.LastExitCode(), 0);
  }

  run.Type("CLS<Enter>KEYLO -U<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS unloaded");
  EXPECT_EQ(run.LastExitCode(), 0);
  EXPECT_FALSE(MemShowsKeylo(run)) << run.Text();
  EXPECT_EQ(ChangedVectors(before, Vectors(*run.h)), "");

  // A third start installs again, and the lower-case form unloads it too.
  run.Type("CLS<Enter>KEYLO<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt>` to activate main menu.");
  run.Type("CLS<Enter>keylo -u<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS unloaded");
  EXPECT_EQ(ChangedVectors(before, Vectors(*run.h)), "");
}

TEST(StartupHarnessTest, MinusUWithNoResidentCopyInstalls) {
  KeyloPc run;
  run.Boot();
  run.Type("CLS<Enter>KEYLO -U<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt>` to activate main menu.");
}

TEST(StartupHarnessTest, AProgramHookedAfterKeyloStopsTheUnload) {
  KeyloPc run;
  run.Boot();
  run.Type("KEYLO<Enter>HOOKER 09<Enter>");
  run.Type("CLS<Enter>KEYLO -U<Enter>");
  EXPECT_EQ(run.Row(5), "Unable to unload KEYLO PLUS");
  EXPECT_EQ(run.LastExitCode(), 0);
  EXPECT_TRUE(MemShowsKeylo(run));
}

TEST(StartupHarnessTest, AfterTheOldDesktopProgramKeyloInstallsOnlyWhenItCanPatchIt) {
  {
    KeyloPc run;
    run.Boot();
    run.Type("DESKTOP<Enter>CLS<Enter>KEYLO<Enter>");
    EXPECT_EQ(run.Row(5), "Can't be loaded after SideKick!");
    EXPECT_EQ(run.LastExitCode(), 1);
  }
  KeyloPc run;
  run.Boot();
  run.Type("DESKTOP P<Enter>CLS<Enter>KEYLO<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt>` to activate main menu.");
  // The jump in the desktop program's timer handler became a short jump.
  const resident::HookRegistry& registry = *run.last_keylo->keylo()->registry;
  pc::FarPtr desktop{};
  for (int e = 1; e <= resident::HookRegistry::kEntries; ++e)
    if (registry.Entry(e).InUse && registry.Entry(e).Vector == 0x08) desktop = registry.Entry(e).PreviousHandler;
  ASSERT_FALSE(desktop.IsNull());
  EXPECT_EQ(run.h->mem().Read8(desktop.Plus(12)), 0xEB);
}

}  // namespace
}  // namespace keylo::testing
