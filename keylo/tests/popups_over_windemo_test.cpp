// The hot-key pop-ups over WINDEMO, whose screen is many colours and keeps
// changing: read from inside the PC just before each pop-up starts and just
// after it ends (a wrapper around its procedure), the screen is the same
// cell for cell. The screen reader's block is the text that was under it.
#include <gtest/gtest.h>

#include "keylo/keylo.h"
#include "keylo/tests/keylo_session.h"

namespace keylo::testing {
namespace {

constexpr int kBeginSlot = 0, kEndSlot = 1, kReaderSlot = 2;  // in the order they are defined
constexpr KeyCode kF8 = 0x4200, kF9 = 0x4300;

struct Watch {
  int runs = 0;
  Grid before, after;
};

// Puts a wrapper in front of a pop-up's procedure, in KEYLO's own routines.
void WatchPopup(Session& t, int slot_index, Watch& watch) {
  Keylo& k = *t.run.last_keylo->keylo();
  resident::PopupSlot& slot = k.manager->popups.Slots[size_t(slot_index)];
  const pc::FarPtr procedure = slot.Procedure;
  pc::Machine& m = t.run.h->machine();
  pc::Pc& pc = t.run.h->pc();
  slot.Procedure = k.arena->Add("pop-up watch", [&watch, &m, &pc, procedure](pc::Regs& r) {
    ++watch.runs;
    watch.before = GridOf(pc);
    pc::Regs call = r;
    m.CallFar(procedure, call);
    watch.after = GridOf(pc);
    return pc::Exit::Retf();
  });
}

TEST(PopupsOverWindemoTest, EachPopUpGivesTheScreenBackAndTheReaderReadsWhatWasThere) {
  Session t;
  t.run.Boot();
  t.run.Type("KEYLO<Enter>");
  Watch begin, end, reader;
  WatchPopup(t, kBeginSlot, begin);
  WatchPopup(t, kEndSlot, end);
  WatchPopup(t, kReaderSlot, reader);

  // Block: rows 1-2, columns 1-79 (marked at the top left corner, grown to
  // row 3 and column 80, shrunk back by one of each).
  t.run.Type("WINDEMO<Enter><wait 1500><Alt+Space><wait 100>");
  t.run.Type("<Ctrl+Home><Home><Enter><Down><Down><End><Left><Up><Enter><F8><wait 1000>");
  // Recording over WINDEMO: the key that ends it is the macro.
  t.run.Type("<Alt+=><wait 100><F9><wait 1000>x");
  EXPECT_EQ(t.run.LastExitCode(), 0);
  t.run.Type("<Alt+->");
  t.run.Type("End<Enter>");

  for (const Watch* w : {&begin, &reader}) {
    EXPECT_EQ(w->runs, 1);
    EXPECT_TRUE(w->before == w->after) << GridDiff(w->before, w->after);
  }
  EXPECT_EQ(end.runs, 1);
  EXPECT_TRUE(end.before == end.after) << GridDiff(end.before, end.after);

  std::string text;
  for (int row = 0; row < 2; ++row) {
    std::string line = reader.before.Text(row).substr(0, 79);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + (row == 0 ? "\r" : "");
  }
  t.run.Type("<Alt+`>WOUT.MAC<Enter><Esc>");
  EXPECT_EQ(t.run.File("OUT.MAC"),
            MacroFileBytes().Keys(kF8, MacroFileBytes::TextKeys(text), "").Keys(kF9, {0x2D78}, "End").bytes());
}

}  // namespace
}  // namespace keylo::testing
