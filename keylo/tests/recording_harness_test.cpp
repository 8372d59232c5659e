// Recording with the Begin and End macro hot keys at the DOS prompt, and the
// questions, notes and refusals around it; every pop-up gives the screen
// back exactly (characters, attributes and the cursor).
#include <gtest/gtest.h>

#include "keylo/tests/keylo_session.h"
#include "macro/key_text.h"
#include "pc/devices/speaker.h"

namespace keylo::testing {
namespace {

constexpr KeyCode kF1 = 0x3B00, kF5 = 0x3F00, kLetterA = 0x1E61;

class RecordingTest : public ::testing::Test {
 protected:
  void Start(const Bytes& macros = {}) {
    if (!macros.empty()) t.Put("START.MAC", macros);
    t.run.Boot();
    t.run.Type(macros.empty() ? "KEYLO<Enter>" : "KEYLO START.MAC<Enter>");
    t.run.Type("CLS<Enter>");
  }
  Session t;
};

// The whole road of a macro: recorded and named, played into the command
// line, listed, written, deleted with all the others, read back, played.
TEST_F(RecordingTest, RecordedNamedPlayedListedWrittenDeletedAndReadBack) {
  Start();
  const View prompt = t.Now();
  t.run.Type("<Alt+=>");
  t.ExpectGrid(WithBox(prompt.grid, " Record macro ", "Press key to define"));
  EXPECT_FALSE(t.run.h->Cursor().visible);
  t.run.Type("<F5>");
  t.ExpectScreen(prompt);

  t.run.Type("ECHO RECORDED<Enter>");
  const View typed = t.Now();
  t.run.Type("<Alt+->");
  t.ExpectGrid(WithBox(typed.grid, " Macro Name ", ""));
  t.run.Type("Echo it");
  EXPECT_EQ(t.Message(), "Echo it");
  t.ExpectShown("<Enter>", WithBox(typed.grid, "", "Macro saved..."));
  t.ExpectScreen(typed);

  t.run.Type("CLS<Enter><F5>");
  EXPECT_EQ(t.run.Row(1), "C:\\>ECHO RECORDED");
  EXPECT_EQ(t.run.Row(2), "RECORDED");

  t.run.Type("<Alt+`>L");
  EXPECT_EQ(t.run.Screen().Text(4).substr(6, 4), "<F5>");
  EXPECT_EQ(t.run.Screen().Text(4).substr(17, 7), "Echo it");
  t.run.Type("<Esc>WOUT.MAC<Enter>");
  const Bytes want = MacroFileBytes().Typing(kF5, "ECHO RECORDED", "Echo it").bytes();
  EXPECT_EQ(t.run.File("OUT.MAC"), want);

  t.run.Type("DYY");
  EXPECT_EQ(t.Count(), "0");
  t.run.Type("R");
  EXPECT_EQ(t.Message(), "Macro file: OUT.MAC");
  t.run.Type("<Enter>");
  EXPECT_EQ(t.Count(), "1");
  t.run.Type("<Esc>CLS<Enter><F5>");
  EXPECT_EQ(t.run.Row(2), "RECORDED");
}

// A printable key is asked about, and a key that is a macro already once
// more; a No anywhere keeps the old macro and records nothing.
TEST_F(RecordingTest, APrintableMacroKeyIsAskedAboutTwice) {
  Start(MacroFileBytes().Keys(kLetterA, {0x1F53, 0x1F73}, "").bytes());
  const View prompt = t.Now();
  const struct Case {
    const char* first;
    const char* second;  // none when the first answer ends it
  } refused[] = {{"N", nullptr}, {"<Enter>", nullptr}, {"Y", "N"}};
  for (const Case& c : refused) {
    t.run.Type("<Alt+=>a");
    t.ExpectGrid(WithBox(prompt.grid, " Record macro ", "Are you sure you want to redefine this key? [N]"));
    if (c.second) {
      t.run.Type(c.first);
      t.ExpectGrid(WithBox(prompt.grid, " Record macro ", "Already a macro key. Redefine? [N]"));
    }
    t.ExpectShown(c.second ? c.second : c.first, WithBox(prompt.grid, "", "Macro recording not activated..."));
      t.ExpectScreen(prompt);
    t.run.Type("a");  // still the macro: two letters
    EXPECT_EQ(t.run.Row(1), "C:\\>Ss") << c.first;
    t.run.Type("<Backspace><Backspace>");
  }
  t.run.Type("<Alt+=>aYY");
  t.ExpectScreen(prompt);
  // Deleted at once: while it is recorded the key types itself.
  t.run.Type("ab");
  EXPECT_EQ(t.run.Row(1), "C:\\>ab");
  t.run.Type("<Alt+->Two<Enter><Backspace><Backspace>a");
  EXPECT_EQ(t.run.Row(1), "C:\\>ab");  // the new macro
}

// End macro with nothing recorded deletes the key's macro; Begin macro while
// recording and End macro while not recording do nothing at all.
TEST_F(RecordingTest, NothingRecordedDeletesTheMacro) {
  Start(MacroFileBytes().Typing(kF5, "ECHO OLD", "").bytes());
  const View prompt = t.Now();
  t.run.Type("<Alt+->");
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+=><F5>");
  EXPECT_EQ(t.Message(), "Already a macro key. Redefine? [N]");  // no question before it for F5
  t.run.Type("Y");
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+=>");
  t.ExpectScreen(prompt);
  t.ExpectShown("<Alt+->", WithBox(prompt.grid, "", "Macro deleted..."));
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+`>");
  EXPECT_EQ(t.Count(), "0");
  t.run.Type("<Esc>");

  // The key defined again while it is recorded, by a second start loading a
  // file (which also empties the recording): End macro deletes it all the same.
  t.run.Type("<Alt+=><F5>");
  t.run.Type("KEYLO START.MAC<Enter>");
  t.run.Type("<Alt+->");
  t.run.Type("<Alt+`>");
  EXPECT_EQ(t.Count(), "0");
  t.run.Type("<Esc>");
}

// The name prompt keeps playback on: a trigger typed there expands into the
// name. Keys a macro plays while recording are recorded, its trigger is not.
TEST_F(RecordingTest, TriggersExpandIntoTheNameAndIntoTheRecording) {
  const std::vector<KeyCode> gre = MacroFileBytes::TextKeys("Gre");
  Start(MacroFileBytes().Keys(kF1, gre, "").bytes());
  t.run.Type("<Alt+=><F5>");
  t.run.Type("ECHO <F1><Enter>");
  t.run.Type("<Alt+->");
  t.run.Type("<F1>et<Enter>");
  t.run.Type("<Alt+`>WOUT.MAC<Enter><Esc>");
  const Bytes want = MacroFileBytes().Keys(kF1, gre, "").Typing(kF5, "ECHO Gre", "Greet").bytes();
  EXPECT_EQ(t.run.File("OUT.MAC"), want);
}

// A recording keeps its first 1000 keys; the rest are read by the program
// but not kept.
TEST_F(RecordingTest, ARecordingKeepsItsFirstThousandKeys) {
  Start();
  t.run.Type("<Alt+=><F5>");
  std::string keys;
  for (int i = 0; i < 100; ++i) keys += "abcdefghi<Backspace>";  // ten keys a round, the line stays short
  t.run.Type(keys + "xyz<Esc>");
  t.run.Type("<Alt+->Long<Enter>");
  t.run.Type("<Alt+`>WOUT.MAC<Enter><Esc>");
  const Bytes file = t.run.File("OUT.MAC");
  ASSERT_EQ(file.size(), 4u + 2 + 2 + 2000 + 2 + 5);
  std::vector<KeyCode> want;
  for (int i = 0; i < 100; ++i) {
    const std::vector<KeyCode> round = MacroFileBytes::TextKeys("abcdefghi");
    want.insert(want.end(), round.begin(), round.end());
    want.push_back(macro::kBackspaceKey);
  }
  EXPECT_EQ(file, MacroFileBytes().Keys(kF5, want, "Long").bytes());
}

// A full table or a full macro memory: the recorded macro and the screen
// reader's are refused with the table's reason, and the screen comes back.
TEST_F(RecordingTest, AFullTableOrMemoryRefusesTheNewMacro) {
  MacroFileBytes full, big;
  for (int i = 0; i < 100; ++i) full.Keys(KeyCode(0x1000 + i), {0x1E61}, "");
  for (int i = 0; i < 2; ++i) big.Keys(KeyCode(0x3B00 + 0x100 * i), std::vector<KeyCode>(1000, 0x1E61), "");
  const struct Case {
    const char* file;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"FULL.MAC", full.bytes(), "Macro table overflow.... Press any key..."},
      {"BIG.MAC", big.bytes(), "Insufficient memory.... Press any key..."},
  };
  for (const Case& c : cases) {
    Session s;
    s.Put(c.file, c.bytes);
    s.run.Boot();
    s.run.Type("KEYLO<Enter>");
    // Loaded by a second start: into the macro memory set aside.
    s.run.Type("KEYLO " + std::string(c.file) + "<Enter>CLS<Enter>");
    s.run.Type("<Alt+=><F5>");
    s.run.Type("ECHO THIS TEXT IS MUCH TOO LONG FOR THE LAST FEW BYTES OF MACRO MEMORY<Enter>");
    const View typed = s.Now();
    s.run.Type("<Alt+->Named<Enter>");
    s.ExpectGrid(WithBox(typed.grid, "", c.message));
    s.run.Type("<Space>");
    s.ExpectScreen(typed);
    // The screen reader's block: the first row of the screen, all 80 columns.
    s.run.Type("<Alt+Space><Ctrl+Home><Home><Down><Enter><End><Enter><F6>");
    s.ExpectGrid(WithBox(typed.grid, "", c.message));
    s.run.Type("<Space>");
    s.ExpectScreen(typed);
  }
}

// On a screen of 40 columns each hot key only beeps: Begin macro records
// nothing, the screen reader reads nothing, and End macro stops the
// recording and loses its keys.
TEST_F(RecordingTest, OnAScreenOf40ColumnsTheHotKeysOnlyBeep) {
  Start(MacroFileBytes().Typing(kF5, "ECHO OLD", "").bytes());
  auto tones = [this] { return t.run.h->pc().Find<pc::Speaker>()->tones().size(); };
  t.run.Type("MODE40<Enter>");
  const View narrow = t.Now();
  size_t before = tones();
  t.run.Type("<Alt+=><wait 200><Alt+Space><wait 200>");
  EXPECT_EQ(tones(), before + 2);
  t.ExpectScreen(narrow);
  t.run.Type("x<Alt+=><F5>Y");  // recording, from the prompt on
  t.run.Type("MODE40<Enter>");
  before = tones();
  t.run.Type("<Alt+-><wait 200>");
  EXPECT_EQ(tones(), before + 1);
  t.run.Type("x");
  const View prompt = t.Now();
  t.run.Type("<Alt+->");  // not recording any more: nothing at all
  t.ExpectScreen(prompt);
  t.run.Type("<Alt+`>");
  EXPECT_EQ(t.Count(), "0");  // F5's old macro went at Begin macro, the new one was lost
  t.run.Type("<Esc>");
}

}  // namespace
}  // namespace keylo::testing
