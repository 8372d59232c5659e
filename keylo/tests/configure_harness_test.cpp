// The configuration menu as a person uses it: opened from the main menu at
// the prompt, hot keys and numbers changed, the configuration saved into
// KEYLO.EXE and obeyed by the next start; the save's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "keylo/config_block.h"
#include "keylo/keylo.h"
#include "keylo/tests/keylo_screens.h"
#include "macro/key_text.h"

namespace keylo::testing {
namespace {


struct Values {
  std::string keys[4] = {"<Alt>`", "<Alt>=", "<Alt>-", "<Alt><Space>"};
  std::string memory = "4096", delay = "0", playback = "ON ", remap = "ON ";
};

// `g` with the configuration menu (rows 4-14, columns 23-80), item `item` highlighted.
Grid WithConfigMenu(Grid g, int item, const Values& v = {}) {
  g = WithFrame(std::move(g), 23, 4, 80, 14, " Configuration Menu ");
  const char* labels[] = {"Main menu",      "Begin macro",    "End macro",      "Screen reader",     "Macro memory",
                          "Playback delay", "Macro playback", "Remap keyboard", "Save configuration"};
  const std::string values[] = {v.keys[0], v.keys[1], v.keys[2], v.keys[3], v.memory, v.delay, v.playback, v.remap, ""};
  for (int i = 0; i < 9; ++i) {
    g.Put(4 + i, 23, std::string(56, ' '), kTextAttr);
    g.Put(4 + i, 24, labels[i], kTextAttr);
    g.Put(4 + i, 44, values[i], kTextAttr);
  }
  g.Paint(3 + item, 23, 56, kHighAttr);
  return g;
}

// Offset of the configuration block in an executable: its marker's first occurrence.
size_t BlockOffset(const Bytes& file) {
  const uint8_t marker[] = {10, 'K', 'E', 'Y', 'L', 'O', ' ', 'P', 'L', 'U', 'S'};
  return size_t(std::search(file.begin(), file.end(), std::begin(marker), std::end(marker)) - file.begin());
}

// A macro file with one macro on Alt+Q that types "ECHO PLAYED" and Enter.
Bytes MacroFile() { return MacroFileBytes().Typing(0x1000, "ECHO PLAYED", "").bytes(); }

class ConfigureTest : public ::testing::Test {
 protected:
  void Start(const std::string& command = "KEYLO") {
    run.Boot();
    run.Type("CLS<Enter>" + command + "<Enter>");
    under = run.Screen();
  }
  void Put(const std::string& name, const Bytes& b) { session.Put(name, b); }
  void Expect(const Grid& want, const std::string& what = "") {
    const Grid got = run.Screen();
    EXPECT_TRUE(got == want) << what << "\n" << GridDiff(want, got);
  }
  // The message box's text line, inside its frame, trailing blanks removed.
  std::string Line() {
    std::string line = run.Screen().Text(6).substr(6, 68);
    return line.erase(line.find_last_not_of(' ') + 1);
  }
  // Ticks the prompt takes to run the macro on Alt+Q.
  uint32_t TicksToPlay() {
    const uint32_t before = run.h->Ticks();
    run.Type("<Alt+q>");
    EXPECT_NE(run.Text().find("\nPLAYED\n"), std::string::npos) << run.Text();
    return run.h->Ticks() - before;
  }
  Session session;
  KeyloPc& run = session.run;
  Grid under;
};

TEST_F(ConfigureTest, TheMenuUnderTheBarMovesWithWrapAndGivesTheScreenBack) {
  Start();
  run.Type("<Alt+`>c");
  const Grid bar = WithMenuBar(under, 7);
  Expect(WithConfigMenu(bar, 1));
  struct Step {
    const char* keys;
    int item;
  };
  for (const Step s : {Step{"<Down>", 2}, Step{"<Up><Up>", 9}, Step{"<Down>", 1}, Step{"<End>", 9},
                       Step{"<Home><Right><Left>x", 1}, Step{"<Down><Down><Down>", 4}}) {
    run.Type(s.keys);
    Expect(WithConfigMenu(bar, s.item), s.keys);
  }
  run.Type("<Esc>");
  Expect(bar);
  // The item is kept for the next time, in this pop-up and the next.
  run.Type("c");
  Expect(WithConfigMenu(bar, 4));
  run.Type("<Esc><Esc>");
  Expect(under);
  run.Type("<Alt+`>c");
  Expect(WithConfigMenu(bar, 4));
  run.Type("<Esc><Esc>");
  Expect(under);
}

TEST_F(ConfigureTest, ANewHotKeyNeedsAShiftKeyAndAKeyNoOtherPopUpUses) {
  Start();
  run.Type("<Alt+`>c<Down><Down><Down><Enter>");
  const Grid bar = WithMenuBar(under, 7);
  const Grid asking = WithBox(bar, " New hot key for Screen reader ", "Press new hot key or ^@ to cancel");
  Expect(asking);
  struct Case {
    const char* keys;
    const char* name;  // the screen reader's key afterwards; empty: still asking
  };
  const Case cases[] = {
      {"x", ""},                          // no shift key down
      {"<Alt+=>", ""},                    // the Begin macro key's scan code
      {"<Ctrl+2>", "<Alt><Space>"},       // ^@ leaves the key as it was
      {"<Alt+F11>", "<Alt><F11>"},        // extended code 8Bh, scan code 57h
      {"<Ctrl+q>", "<Ctrl>Q"},            // a control character, by the key that types it
      {"<LShift+F1>", "<LShift><F1>"},    // extended code 54h
      {"<RShift+z>", "<RShift>Z"},        // a character, by its key
      {"<Ctrl+Enter>", "<Ctrl><Enter>"},  // Enter by its own scan code
      {"<Ctrl+Alt+w>", "<Ctrl><Alt>W"},
  };
  Values v;
  for (const Case& c : cases) {
    run.Type(c.keys);
    if (*c.name == 0) {
      Expect(asking, c.keys);
      continue;
    }
    v.keys[3] = c.name;
    Expect(WithConfigMenu(bar, 4, v), c.keys);
    run.Type("<Enter>");
  }
  run.Type("<Ctrl+2><Esc><Esc>");
  Expect(under);
}

TEST_F(ConfigureTest, TheMacroMemoryAndTheDelayTakeOnlyNumbersInTheirRange) {
  Start();
  run.Type("<Alt+`>c<Down><Down><Down><Down><Enter>");
  const Grid bar = WithMenuBar(under, 7);
  const std::string memory_prompt = "Memory to set aside for macros (500..65000): ";
  EXPECT_EQ(Line(), memory_prompt + "4096");
  // 499 and 65001 are refused with the line editor's message, and the
  // question stays; Esc keeps the value.
  for (const char* refused : {"499", "65001", "4x"}) {
    run.Type(std::string(refused) + "<Enter>");
    EXPECT_EQ(Line(), "Invalid number. Press any key...") << refused;
    run.Type("<Space>");
    EXPECT_EQ(Line(), memory_prompt + refused) << refused;
  }
  run.Type("<Esc>");
  Expect(WithConfigMenu(bar, 5));
  run.Type("<Enter>8000<Enter>");
  Values v;
  v.memory = "8000";
  Expect(WithConfigMenu(bar, 5, v));
  run.Type("<Down><Enter>");
  EXPECT_EQ(Line(), "Delay factor during macro playback (0..100): 0");
  run.Type("101<Enter><Space>");
  EXPECT_EQ(Line(), "Delay factor during macro playback (0..100): 101");
  run.Type("100<Enter>");
  v.delay = "100";
  Expect(WithConfigMenu(bar, 6, v));
  EXPECT_EQ(run.last_keylo->keylo()->engine->PlaybackDelay, 100);
  run.Type("<Esc><Esc>");
  Expect(under);
}

TEST_F(ConfigureTest, MacroPlaybackChangesWhenTheMenuClosesRemappingAtOnce) {
  Put("Q.MAC", MacroFile());
  Start("KEYLO Q.MAC");
  Keylo& k = *run.last_keylo->keylo();
  run.Type("<Alt+`>c<End><Up><Up><Enter>");
  const Grid bar = WithMenuBar(under, 7);
  Values v;
  v.playback = "OFF";
  Expect(WithConfigMenu(bar, 7, v));
  run.Type("<Down><Enter>");
  v.remap = "OFF";
  Expect(WithConfigMenu(bar, 8, v));
  EXPECT_EQ(k.remap->RemapOn, 0);
  EXPECT_EQ(k.Config().RemapKeyboard, 0);
  // The hot-key question switches remapping on while it asks, so that keys
  // the old keyboard read hides (F11 and F12) arrive, then off again.
  run.Type("<Up><Up><Up><Up><Enter><Alt+F12>");
  v.keys[3] = "<Alt><F12>";
  Expect(WithConfigMenu(bar, 4, v));
  EXPECT_EQ(k.remap->RemapOn, 0);
  run.Type("<Esc><Esc>");
  Expect(under);
  run.Type("<Alt+q>");
  EXPECT_EQ(run.Text().find("PLAYED"), std::string::npos);
  run.Type("<Alt+`>c<Down><Down><Down><Enter><Esc><Esc>");
  TicksToPlay();
}

// Change the main menu key and the delay, save, unload, start again: the
// new key opens the menu, the delay holds, and the executable differs from
// the one before only in its configuration block.
TEST_F(ConfigureTest, ASavedConfigurationIsTheNextStartsAndChangesOnlyTheBlock) {
  Put("Q.MAC", MacroFile());
  const Bytes original = run.File("KEYLO.EXE");
  Start("KEYLO Q.MAC");
  const uint32_t quick = TicksToPlay();
  under = run.Screen();
  run.Type("<Alt+`>c<Enter><Alt+F11>");
  run.Type("<Down><Down><Down><Down><Down><Enter>50<Enter>");
  const Grid bar = WithMenuBar(under, 7);
  session.ExpectShown("<End><Enter>", WithBox(bar, "", "Configuration data saved..."));
  Values v;
  v.keys[0] = "<Alt><F11>";
  v.delay = "50";
  Expect(WithConfigMenu(bar, 9, v));

  const Bytes saved = run.File("KEYLO.EXE");
  ASSERT_EQ(saved.size(), original.size());
  const size_t at = BlockOffset(original);
  ConfigBlock want = DefaultConfigBlock();
  want.MainMenuKey = 0x0857;
  want.DelayFactor = 50;
  EXPECT_EQ(std::memcmp(&saved[at], &want, sizeof want), 0);
  for (size_t i = 0; i < saved.size(); ++i) {
    if (i < at || i >= at + sizeof want) {
      ASSERT_EQ(saved[i], original[i]) << "byte " << i;
    }
  }

  run.Type("<Esc>uy");
  run.Type("CLS<Enter>KEYLO Q.MAC<Enter>");
  EXPECT_EQ(run.Row(5), "KEYLO PLUS loaded, press <Alt><F11> to activate main menu.");
  under = run.Screen();
  run.Type("<Alt+`>");
  Expect(under);
  run.Type("<Alt+F11>c");
  Expect(WithConfigMenu(WithMenuBar(under, 7), 1, v));
  run.Type("<Esc><Esc>");
  // Eleven played keys and Enter, each held back 50 ms: about 11 ticks more.
  const uint32_t slow = TicksToPlay();
  EXPECT_GE(slow, quick + 10) << quick << " " << slow;
}

TEST_F(ConfigureTest, AnExecutableUnderAnotherNameIsAskedForAndItsNameStored) {
  Start();
  run.Type("REN KEYLO.EXE K2.EXE<Enter>CLS<Enter>");
  under = run.Screen();
  run.Type("<Alt+`>c<End><Enter>");
  const Grid bar = WithMenuBar(under, 7);
  Expect(WithBox(bar, "", "KEYLO.EXE not found. Press any key..."));
  run.Type("<Space>");
  EXPECT_EQ(run.Screen().Text(5).substr(22, 36), " Enter full name of executable file ");
  EXPECT_EQ(run.Screen().Text(6).substr(6, 20), "File name: KEYLO.EXE");
  // Typed in lower case, taken in upper case.
  session.ExpectShown("c:\\k2.exe<Enter>", WithBox(bar, "", "Configuration data saved..."));
  const Bytes k2 = run.File("K2.EXE");
  ConfigBlock got{};
  std::memcpy(&got, &k2[BlockOffset(k2)], sizeof got);
  EXPECT_EQ(ExeNameOf(got), "K2.EXE");
  // The next save finds the copy under its stored name without asking.
  const std::vector<Grid> frames = session.Film("<Enter>");
  EXPECT_NE(std::find(frames.begin(), frames.end(), WithBox(bar, "", "Configuration data saved...")), frames.end());
  EXPECT_EQ(frames.back(), WithConfigMenu(bar, 9));
  run.Type("<Esc><Esc>");
  Expect(under);
}

TEST_F(ConfigureTest, TheSaveRefusesWithTheReasonAndChangesNothing) {
  // A file without the marker; one with the marker straddling two pieces
  // of the search (the piece is as large as the heap's largest free block).
  Bytes plain(3000, 'x');
  Start();
  Keylo& k = *run.last_keylo->keylo();
  Put("PLAIN.EXE", plain);
  Put("SHORT.EXE", Bytes(7, 'K'));
  const uint32_t piece = std::min<uint32_t>(k.ctx.heap.LargestFree(), 65521);
  Bytes straddle(piece + 100, 0);
  const ConfigBlock block = DefaultConfigBlock();
  std::memcpy(&straddle[piece - 5], &block, sizeof block);
  Put("STRADDLE.EXE", straddle);
  run.Type("REN KEYLO.EXE K2.EXE<Enter>CLS<Enter>");
  under = run.Screen();

  // Esc at the name prompt ends the save.
  run.Type("<Alt+`>c<End><Enter><Space><Esc>");
  Expect(WithConfigMenu(WithMenuBar(under, 7), 9));
  run.Type("<Esc><Esc>");
  Expect(under);

  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"PLAIN.EXE", "Configuration data not found. Operation failed."},
      {"SHORT.EXE", "Configuration data not found. Operation failed."},
      {"STRADDLE.EXE", "Configuration data saved..."},
  };
  for (const Case& c : cases) {
    run.Type("<Alt+`>c<End><Enter><Space>");
    session.ExpectShown(std::string(c.name) + "<Enter>", WithBox(WithMenuBar(under, 7), "", c.message));
    run.Type("<Esc><Esc>");
    Expect(under, c.name);
  }
  EXPECT_EQ(run.File("PLAIN.EXE"), plain);
  const Bytes written = run.File("STRADDLE.EXE");
  ConfigBlock got{};
  std::memcpy(&got, &written[piece - 5], sizeof got);
  EXPECT_EQ(ExeNameOf(got), "STRADDLE.EXE");

}

TEST(ConfigureSaveTest, AReadOnlyDriveAndAFullHeapAreReported) {
  struct Case {
    const char* name;
    bool read_only, write_protected;  // the write fails with a DOS error, with a critical error
    uint16_t memory;
    const char* message;
  };
  const Case cases[] = {
      {"read only", true, false, 4096, "Error: Unable to write changes to KEYLO.EXE. Press any key..."},
      {"write protected", false, true, 4096, "Error: Unable to write changes to KEYLO.EXE. Press any key..."},
      {"no heap", false, false, 0, "Insufficient memory.... Press any key..."},
  };
  for (const Case& c : cases) {
    KeyloPc run;
    run.config.drives['C'].read_only = c.read_only;
    run.config.drives['C'].write_protected = c.write_protected;
    run.WriteKeylo([&c](Bytes& f) {
      const size_t at = BlockOffset(f) + offsetof(ConfigBlock, MacroMemory);
      f[at] = uint8_t(c.memory);
      f[at + 1] = uint8_t(c.memory >> 8);
    });
    const Bytes before = run.File("KEYLO.EXE");
    run.Boot();
    run.Type("CLS<Enter>KEYLO<Enter>");
    const Grid under = run.Screen();
    run.Type("<Alt+`>c<End><Enter>");
    const Grid want = WithBox(WithMenuBar(under, 7), "", c.message), got = run.Screen();
    EXPECT_TRUE(got == want) << c.name << "\n" << GridDiff(want, got);
    run.Type("<Space><Esc><Esc>");
    EXPECT_TRUE(run.Screen() == under) << c.name;
    EXPECT_EQ(run.File("KEYLO.EXE"), before) << c.name;
  }
}

}  // namespace
}  // namespace keylo::testing
