// Macro files through KEYLO as a person uses it: loaded from the command
// line, written and read back through the main menu, the macros played at
// the prompt, and the reader's refusals shown in the message box.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "keylo/tests/keylo_pc.h"
#include "keylo/tests/macro_file_bytes.h"
#include "macro/key_text.h"

namespace keylo::testing {
namespace {

constexpr KeyCode kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00;

// A PC with KEYLO's files on C:, typed at as a person would.
struct Session {
  void Put(const std::string& name, const Bytes& b) {
    std::ofstream(run.drive / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // Whether some row of the screen reads exactly `text` (trailing blanks aside).
  bool ShowsRow(const std::string& text) {
    for (int row = 0; row < 25; ++row)
      if (run.Row(row) == text) return true;
    return false;
  }
  // The message box's text line (row 7), inside its frame.
  std::string Message() {
    std::string line = run.Screen().Text(6).substr(6, 68);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

  KeyloPc run;
};

TEST(MacroFileTest, LoadedWrittenDeletedAndReadBackTheMacrosPlayAgain) {
  Session t;
  const Bytes file = MacroFileBytes().Typing(kF1, "ECHO FIRST", "The first").Typing(kF2, "ECHO SECOND", "").bytes();
  t.Put("START.MAC", file);
  t.run.Boot();
  t.run.Type("KEYLO START.MAC<Enter>CLS<Enter><F2>");
  EXPECT_TRUE(t.ShowsRow("SECOND"));

  t.run.Type("<Alt+`>W");
  EXPECT_EQ(t.Message(), "Macro file:");
  t.run.Type("OUT.MAC<Enter><Esc>");
  EXPECT_EQ(t.run.File("OUT.MAC"), file);

  t.run.Type("<Alt+`>DYY");
  t.run.Type("R");  // no macros left: no overwrite question; the name is still there
  EXPECT_EQ(t.Message(), "Macro file: OUT.MAC");
  t.run.Type("<Enter><Esc>CLS<Enter><F1>");
  EXPECT_TRUE(t.ShowsRow("FIRST"));
}

TEST(MacroFileTest, WritingOverAnExistingFileAsksFirst) {
  Session t;
  t.Put("START.MAC", MacroFileBytes().Typing(kF1, "ECHO FIRST", "").bytes());
  t.Put("OLD.MAC", Bytes{1, 2, 3});
  t.run.Boot();
  t.run.Type("KEYLO START.MAC<Enter>");
  t.run.Type("<Alt+`>WOLD.MAC<Enter>");
  EXPECT_EQ(t.Message(), "File exists. Overwrite it? [N]");
  t.run.Type("N<Esc>");
  EXPECT_EQ(t.run.File("OLD.MAC"), (Bytes{1, 2, 3}));
  t.run.Type("<Alt+`>W<Enter>Y<Esc>");
  EXPECT_EQ(t.run.File("OLD.MAC"), MacroFileBytes().Typing(kF1, "ECHO FIRST", "").bytes());
}

// Delete: one key's macro, ^@ and a No to "Are you sure?" keep the rest; the
// count is read off Status.
TEST(MacroFileTest, DeleteOneKeyOrAllAfterTwoQuestions) {
  Session t;
  t.Put("START.MAC", MacroFileBytes().Typing(kF1, "ECHO FIRST", "").Typing(kF2, "ECHO SECOND", "").bytes());
  t.run.Boot();
  t.run.Type("KEYLO START.MAC<Enter>");
  auto count = [&t] {
    t.run.Type("S");
    const std::string m = t.Message();
    t.run.Type("<Space>");
    return m.substr(0, m.find(" macro(s) defined, "));
  };
  t.run.Type("<Alt+`>D");
  EXPECT_EQ(t.Message(), "Delete all macros? [N]");
  t.run.Type("N");
  EXPECT_EQ(t.Message(), "Macro to delete (^@ aborts)");
  t.run.Type("<F2>");
  EXPECT_EQ(count(), "1");
  t.run.Type("DN<F2>");  // a key without a macro
  t.run.Type("DN<Ctrl+2>");
  t.run.Type("DY");
  EXPECT_EQ(t.Message(), "Are you sure?");
  t.run.Type("<Enter>N");  // Enter does not answer it
  EXPECT_EQ(count(), "1");
  t.run.Type("DYY");
  EXPECT_EQ(count(), "0");
  t.run.Type("D");  // nothing to delete: a note, no question
  EXPECT_NE(t.Message(), "Delete all macros? [N]");
}

// Replacing asked for, but the file is missing or not a macro file: the
// table is untouched, since nothing goes before the signature is right.
TEST(MacroFileTest, NothingIsDeletedBeforeTheSignatureIsRight) {
  Session t;
  t.Put("START.MAC", MacroFileBytes().Typing(kF1, "ECHO FIRST", "").bytes());
  t.Put("SIGN.MAC", Bytes{0x87, 0x10, 0x00, 0x05});
  t.run.Boot();
  t.run.Type("KEYLO START.MAC<Enter>");
  t.run.Type("<Alt+`>R");
  EXPECT_EQ(t.Message(), "Overwrite existing macros? [N]");
  t.run.Type("Y<Ctrl+y>NONE.MAC<Enter>");
  EXPECT_EQ(t.Message(), "File not found.. Press any key...");
  t.run.Type("<Space>RY<Ctrl+y>SIGN.MAC<Enter><Space>S");
  EXPECT_EQ(t.Message().substr(0, 19), "1 macro(s) defined,");
  t.run.Type("<Space><Esc>CLS<Enter><F1>");
  EXPECT_TRUE(t.ShowsRow("FIRST"));
}

// Each bad file: the message, and which of the macros before it play.
TEST(MacroFileTest, BadFilesAreRefusedWithTheirMessage) {
  const MacroFileBytes good = MacroFileBytes().Typing(kF1, "ECHO KEPT", "");
  Bytes cut = good.bytes();
  cut.insert(cut.end(), {0x00, 0x3C, 0x05});
  Bytes too_many = good.bytes();
  too_many.insert(too_many.end(), {0x00, 0x3C, 0xE9, 0x03});
  too_many.insert(too_many.end(), 2 * 1001, 0x20);
  too_many.insert(too_many.end(), {0xFF, 0xFF, 0x00});  // a record whole but for its count
  Bytes long_name = MacroFileBytes(good).Word(kF2).Word(1).Word(0x1E61).Word(0xFFFF).Byte(81).bytes();
  long_name.insert(long_name.end(), 81, 'n');
  Bytes bad_end = MacroFileBytes(good).Word(kF2).Word(1).Word(0x1E61).Word(0xFFFE).Byte(0).bytes();
  const struct Case {
    const char* file;
    Bytes bytes;
    const char* message;
    bool kept;  // F1 plays afterwards
  } cases[] = {
      {"CUT.MAC", cut, "Error reading from macro file. Press any key...", true},
      {"MANY.MAC", too_many, "Error reading from macro file. Press any key...", true},
      {"NAME.MAC", long_name, "Error reading from macro file. Press any key...", true},
      {"END.MAC", bad_end, "Error reading from macro file. Press any key...", true},
      {"SIGN.MAC", Bytes{0x87, 0x10, 0x00, 0x05}, "Invalid macro file format.. Press any key...", false},
      {"SHORT.MAC", Bytes{0x87, 0x10}, "Error reading file. Macros unchanged.. Press any key...", false},
      {"NONE.MAC", {}, "File not found.. Press any key...", false},
  };
  for (const Case& c : cases) {
    Session t;  // a fresh PC for each file
    if (std::string(c.file) != "NONE.MAC") t.Put(c.file, c.bytes);
    t.run.Boot();
    t.run.Type("KEYLO<Enter>");
    t.run.Type("<Alt+`>R" + std::string(c.file) + "<Enter>");
    EXPECT_EQ(t.Message(), c.message) << c.file;
    t.run.Type("<Space>S");
    EXPECT_EQ(t.Message().substr(0, 19), c.kept ? "1 macro(s) defined," : "0 macro(s) defined,") << c.file;
  }
}

// Edit: a new macro typed in the editor, Esc and Enter put in with Scroll
// Lock on (Literal mode); then only its name changed, the editor left with
// Esc: the name is stored all the same. The written file shows both.
TEST(MacroFileTest, EditAMacroInTheEditorAndRenameIt) {
  Session t;
  t.run.Boot();
  t.run.Type("KEYLO<Enter>");
  t.run.Type("<Alt+`>E");
  EXPECT_EQ(t.Message(), "Macro to edit (^@ to cancel)");
  t.run.Type("<F3>Greet<Enter>");  // a function key: no redefine question
  t.run.Type("<ScrollLock><Esc><ScrollLock>ECHO HI<ScrollLock><Enter><ScrollLock><Enter>");
  t.run.Type("WNEW.MAC<Enter>");
  std::vector<KeyCode> keys = {macro::kEscKey};
  for (char c : std::string("ECHO HI")) keys.push_back(macro::CharToKey(uint8_t(c)));
  keys.push_back(macro::kEnterKey);
  auto file = [&keys](const std::string& name) {
    MacroFileBytes b;
    b.Word(kF3).Word(uint16_t(keys.size()));
    for (KeyCode k : keys) b.Word(k);
    b.Word(0xFFFF).Byte(uint8_t(name.size()));
    for (char c : name) b.Byte(uint8_t(c));
    return b.bytes();
  };
  EXPECT_EQ(t.run.File("NEW.MAC"), file("Greet"));

  t.run.Type("E<F3>");
  EXPECT_EQ(t.Message(), "Greet");
  t.run.Type("<Ctrl+y>Hello<Enter><Esc>");
  t.run.Type("W<Enter>Y");
  EXPECT_EQ(t.run.File("NEW.MAC"), file("Hello"));

  t.run.Type("E<Ctrl+2>E");  // cancelled, then the letter a: the question first
  t.run.Type("a");
  EXPECT_EQ(t.Message(), "Are you sure you want to redefine this key? [N]");
  t.run.Type("N<Esc>CLS<Enter><F3>");
  EXPECT_TRUE(t.ShowsRow("HI"));

  // Every key taken out in the editor: the macro is deleted.
  t.run.Type("<Alt+`>E<F3><Enter><Ctrl+Backspace><Enter>");
  t.run.Type("S");
  EXPECT_EQ(t.Message().substr(0, 19), "0 macro(s) defined,");
}

// List: 25 macros on a 25-line screen fill 20 lines; End shows 6..25, Up
// from there 5..24; the screen comes back whole.
TEST(MacroFileTest, ListScrollsByLinesAndPages) {
  Session t;
  MacroFileBytes file;
  for (int i = 1; i <= 25; ++i) {
    const KeyCode trigger = KeyCode(i <= 10 ? 0x3A00 + 0x100 * i : 0x5400 + 0x100 * (i - 11));
    file.Typing(trigger, "ECHO", "Macro " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  t.Put("MANY.MAC", file.bytes());
  t.run.Boot();
  t.run.Type("KEYLO MANY.MAC<Enter>");
  const Grid under = t.run.Screen();
  auto shown = [&t](int row) { return t.run.Screen().Text(row).substr(17, 8); };
  t.run.Type("<Alt+`>L");
  EXPECT_EQ(t.run.Screen().Text(3).substr(4, 72).find(" Defined Macros "), 28u);
  EXPECT_EQ(t.run.Screen().Text(4).substr(6, 4), "<F1>");
  EXPECT_EQ(shown(4), "Macro 01");
  EXPECT_EQ(shown(23), "Macro 20");
  t.run.Type("<End>");
  EXPECT_EQ(shown(4), "Macro 06");
  EXPECT_EQ(shown(23), "Macro 25");
  t.run.Type("<Up>");
  EXPECT_EQ(shown(4), "Macro 05");
  EXPECT_EQ(shown(23), "Macro 24");
  t.run.Type("<Home><Down>");
  EXPECT_EQ(shown(4), "Macro 02");
  EXPECT_EQ(shown(23), "Macro 21");
  t.run.Type("<Up>");
  EXPECT_EQ(shown(4), "Macro 01");
  EXPECT_EQ(shown(23), "Macro 20");
  t.run.Type("<Esc><Esc>");
  EXPECT_TRUE(t.run.Screen() == under) << GridDiff(under, t.run.Screen());
}

}  // namespace
}  // namespace keylo::testing
