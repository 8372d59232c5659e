// The line editor on the test BIOS: keys are queued as the BIOS would
// deliver them, the field is read back off the screen.
#pragma once

#include <map>

#include "screen/editor.h"
#include "screen/tests/screen_fixture.h"

namespace screen::testing {

// The key words of the keys the tests type (character low, scan code high).
inline const std::map<std::string, KeyCode, std::less<>> kKeyWords = {
    {"Enter", 0x1C0D},     {"Esc", 0x011B},      {"Backspace", 0x0E08}, {"Left", 0x4B00},
    {"Right", 0x4D00},     {"Home", 0x4700},     {"End", 0x4F00},       {"Ins", 0x5200},
    {"Del", 0x5300},       {"Ctrl+Left", 0x7300}, {"Ctrl+Right", 0x7400}, {"Ctrl+End", 0x7500},
    {"Ctrl+Home", 0x7700}, {"F1", 0x3B00},       {"Alt+X", 0x2D00},     {"Break", 0x0000},
    {"Ctrl+A", 0x1E01},    {"Ctrl+D", 0x2004},   {"Ctrl+F", 0x2106},    {"Ctrl+P", 0x1910},
    {"Ctrl+Q", 0x1011},    {"Ctrl+R", 0x1312},   {"Ctrl+T", 0x1414},    {"Ctrl+Y", 0x1519},
    {"Ctrl+Backspace", 0x0E7F}, {"Ctrl+_", 0x0C1F},
};

struct EditorTest : ScreenTest {
  static constexpr pc::FarPtr kImage{0x2100, 0x0000};
  Mouse mouse{s, bios.program_arena};
  LineEditor ed{s, mouse, kImage.Plus(int32_t(kEditKeyTableOffset))};

  EditorTest() {
    Start();
    mem().WriteBytes(kImage, DefaultEditKeyArray());
  }
  // Queues keys: plain characters, and <Name> for the keys of kKeyWords.
  void Type(std::string_view script) {
    for (size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '<') {
        const size_t end = script.find('>', i);
        const auto it = kKeyWords.find(script.substr(i + 1, end - i - 1));
        if (it == kKeyWords.end()) {
          ADD_FAILURE() << "unknown key in " << script;
          return;
        }
        bios.keys.push_back(it->second);
        i = end;
      } else {
        bios.keys.push_back(uint16_t(uint8_t(script[i])));
      }
    }
  }
  std::string Edit(std::string text, uint8_t max = 20, bool* escaped = nullptr) {
    bool esc = false;
    ed.EditText("Name: ", 3, 5, max, 0x07, 0x1F, 0x4E, esc, text);
    if (escaped) *escaped = esc;
    return text;
  }
  // The field cells of the editor at row 3, column 5 with prompt "Name: ".
  std::string FieldText(int cells) { return bios.RowText(2, 10, cells); }
};

}  // namespace screen::testing
