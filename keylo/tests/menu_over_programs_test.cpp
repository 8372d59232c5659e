// The main menu over programs that are running: WINDEMO, which draws
// until a key ends it, and QUIBEX waiting at its name prompt. The screen is
// read from inside the PC just before the menu opens and just after it
// closes (a wrapper around the menu's pop-up procedure), because a running
// program changes it again at once.
#include <gtest/gtest.h>

#include "keylo/keylo.h"
#include "keylo/tests/keylo_pc.h"
#include "reloc/program.h"

namespace keylo::testing {
namespace {

constexpr int kMainMenuSlot = 3;  // the fourth pop-up defined

Grid GridOf(const pc::Memory& mem, int rows) {
  Grid g;
  g.rows = rows;
  g.columns = 80;
  for (int i = 0; i < rows * 80; ++i) {
    g.chars.push_back(mem.Read8(pc::FarPtr{0xB800, uint16_t(2 * i)}));
    g.attrs.push_back(mem.Read8(pc::FarPtr{0xB800, uint16_t(2 * i + 1)}));
  }
  return g;
}

struct MenuWatch {
  int opened = 0;
  Grid before, after;
  pc::RoutineHandle handle;
};

// Puts a wrapper in front of the main menu's pop-up procedure.
void WatchMenu(KeyloPc& run, MenuWatch& watch) {
  Keylo& k = *run.last_keylo->keylo();
  resident::PopupSlot& slot = k.manager->popups.Slots[kMainMenuSlot];
  const pc::FarPtr menu = slot.Procedure;
  pc::Machine& m = run.h->machine();
  const pc::FarPtr at{0x9F00, 0};
  watch.handle = m.Register(at, "test", "main menu watch", [&watch, &m, menu](pc::Regs& r) {
    ++watch.opened;
    watch.before = GridOf(m.mem(), 25);
    pc::Regs call = r;
    m.CallFar(menu, call);
    watch.after = GridOf(m.mem(), 25);
    return pc::Exit::Retf();
  });
  slot.Procedure = at;
}

class OverProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reloc::AddToCatalog(run.config.programs);
    ASSERT_TRUE(pc::dos::WriteProgramImage(run.config.programs, "QUIBEX", run.drive / "QUIBEX.EXE"));
    run.Boot();
    run.Type("KEYLO<Enter>");
    WatchMenu(run, watch);
  }
  KeyloPc run;
  MenuWatch watch;
};

TEST_F(OverProgramsTest, InsideWindemoTheMenuTakesTheKeysAndGivesTheScreenBack) {
  run.Type("WINDEMO<Enter><wait 1500><Alt+`><wait 200><Right><Esc><wait 1500>x");
  EXPECT_EQ(watch.opened, 1);
  EXPECT_TRUE(watch.before == watch.after) << GridDiff(watch.before, watch.after);
  // The keys went to the menu: WINDEMO ended only with the last one.
  EXPECT_EQ(run.LastExitCode(), 0);
  EXPECT_NE(run.Text().find("C:\\>"), std::string::npos);
}

TEST_F(OverProgramsTest, AtQuibexsNamePromptTheMenuOpensAndThePromptGoesOn) {
  run.Type("QUIBEX<Enter>");
  const Grid prompt = run.Screen();
  run.Type("<Alt+`>");
  EXPECT_EQ(watch.opened, 1);
  EXPECT_EQ(run.Screen().Text(1).substr(0, 8), "\xB3  Edit ");
  run.Type("<Esc>");
  EXPECT_TRUE(run.Screen() == prompt) << GridDiff(prompt, run.Screen());
  EXPECT_TRUE(watch.before == watch.after) << GridDiff(watch.before, watch.after);
  run.Type("NOSUCH<Enter>");
  EXPECT_EQ(run.LastExitCode(), 1);
}

}  // namespace
}  // namespace keylo::testing
