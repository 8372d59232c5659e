// The message-box routines as the commands use them, run inside KEYLO's
// own main-menu pop-up (a test procedure put into its slot), driven by
// typed keys: the length rule of AskString, ShowAndWait's cut, and the
// service entry ignoring requests while a pop-up runs.
#include <gtest/gtest.h>

#include <functional>

#include "keylo/keylo.h"
#include "keylo/tests/keylo_pc.h"
#include "resident/modules.h"

namespace keylo::testing {
namespace {

constexpr int kMainMenuSlot = 3;

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.Boot();
    run.Type("KEYLO<Enter>");
    k = run.last_keylo->keylo();
  }
  // The main-menu hot key runs `body` inside the pop-up, with the pop-up
  // state set as MainMenu sets it.
  void PopUp(std::function<void(Keylo&)> body) {
    body_ = std::move(body);
    resident::PopupSlot& slot = k->manager->popups.Slots[kMainMenuSlot];
    handle_ = run.h->machine().Register(pc::FarPtr{0x9F00, 0}, "test", "test pop-up", [this](pc::Regs&) {
      run.h->machine().Sti();
      k->scr->RefreshScreenState();
      k->ChooseColours();
      k->PopupActive = true;
      k->ScreenSaved = false;
      body_(*k);
      k->PopupActive = false;
      return pc::Exit::Retf();
    });
    slot.Procedure = pc::FarPtr{0x9F00, 0};
  }
  KeyloPc run;
  Keylo* k = nullptr;
  std::function<void(Keylo&)> body_;
  pc::RoutineHandle handle_;
};

TEST_F(MessageBoxTest, AskStringTakesSeventyLessThePromptAndItsBlankLessTwo) {
  struct Case {
    const char* prompt;
    size_t limit;
  };
  for (const Case c : {Case{"", 68}, Case{"Macro file: ", 55}, Case{"File to print: ", 52}}) {
    std::string text;
    bool escaped = true;
    PopUp([&](Keylo& kk) { escaped = kk.AskString(" Title ", c.prompt, text); });
    run.Type("<Alt+`>" + std::string(80, 'a') + "<Enter>");
    EXPECT_FALSE(escaped) << c.prompt;
    EXPECT_EQ(text, std::string(c.limit, 'a')) << c.prompt;
    PopUp([&](Keylo& kk) { escaped = kk.AskString(" Title ", c.prompt, text); });
    run.Type("<Alt+`>b<Esc>");
    EXPECT_TRUE(escaped) << c.prompt;
  }
}

TEST_F(MessageBoxTest, ChooseFromMenuOnAVerticalMenuWithAndWithoutWrap) {
  struct Case {
    bool wrap;
    const char* keys;
    int item;     // the current item afterwards
    uint8_t result;
  };
  const Case cases[] = {
      {true, "<Up><Enter>", 9, 0},          // wraps from the first to the last
      {true, "<End><Down><Enter>", 1, 0},   // and from the last to the first
      {false, "<Up><Enter>", 1, 0},         // without wrap: stays
      {false, "<End><Down><Up><Enter>", 8, 0},
      {true, "<Down><Right><Left><Down><Esc>", 3, 0x1B},  // Left and Right do nothing here
  };
  for (const Case& c : cases) {
    uint16_t current = 1;
    uint8_t result = 0xFF;
    int redraws = 0;
    PopUp([&](Keylo& kk) {
      result = kk.ChooseFromMenu(MenuLayout::Vertical, c.wrap, 9, current, "", [&redraws] { ++redraws; });
    });
    run.Type(std::string("<Alt+`>") + c.keys);
    EXPECT_EQ(current, c.item) << c.keys;
    EXPECT_EQ(result == 0x1B, c.result == 0x1B) << c.keys;
    EXPECT_GE(redraws, 2) << c.keys;
  }
}

TEST_F(MessageBoxTest, ShowAndWaitCutsTheMessageAndThePressAnyKeyToEightyCharacters) {
  const Grid under = run.Screen();
  PopUp([](Keylo& kk) { kk.ShowAndWait(std::string(70, 'x')); });
  run.Type("<Alt+`>");
  // 70 characters, then ". Press any key..." cut to the 10 that still fit.
  const Grid g = run.Screen();
  EXPECT_EQ(g.Text(6).substr(6, 74) + g.Text(7).substr(0, 6), std::string(70, 'x') + ". Press an");
  EXPECT_EQ(g.Text(5).substr(4, 3), "\xD5\xCD\xCD");
  run.Type("<Space>");
  EXPECT_TRUE(run.Screen() == under) << GridDiff(under, run.Screen());
}

TEST_F(MessageBoxTest, TheServiceEntryIgnoresRequestsWhileAPopUpRuns) {
  const pc::FarPtr record = k->manager->modules.FindModule("KEYLO PLUS");
  ASSERT_FALSE(record.IsNull());
  const pc::FarPtr entry = run.h->mem().ReadFar(record.Plus(resident::module_record::ServiceEntry));
  resident::RegisterPack inside{}, outside{};
  bool playback_inside = false;
  PopUp([&](Keylo& kk) {
    kk.engine->PlaybackEnabled = true;
    inside.AX = 0x0377;
    resident::CallService(kk.m, inside, entry);
    playback_inside = kk.engine->PlaybackEnabled;
  });
  run.Type("<Alt+`>");
  EXPECT_EQ(inside.AX, 0x0377);
  EXPECT_TRUE(playback_inside);
  outside.AX = 0x0377;
  PopUp([&](Keylo& kk) {
    kk.PopupActive = false;
    resident::CallService(kk.m, outside, entry);
  });
  run.Type("<Alt+`>");
  EXPECT_EQ(outside.AX, 0x0301);
}

}  // namespace
}  // namespace keylo::testing
