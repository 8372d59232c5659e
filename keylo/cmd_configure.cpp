// The "Configure" command of the main menu: the nine settings in a box
// under the menu bar, the hot-key and number questions behind them.
// Changed hot keys and the playback delay take effect at once; the macro
// memory at the next installation; "Macro playback" changes the value the
// main menu gives back when it closes.
#include <string>

#include "keylo/commands.h"
#include "keylo/configuration.h"
#include "keylo/extended_to_scan.h"
#include "keylo/hot_key_name.h"
#include "keylo/keylo.h"
#include "macro/key_text.h"

namespace keylo {

namespace {
constexpr uint8_t kBoxLeft = 23, kBoxTop = 4, kBoxRight = 80, kBoxBottom = 14;
constexpr uint8_t kLabelColumn = 25, kValueColumn = 45;
constexpr uint8_t kHighlightColumn = 24, kHighlightCells = 56;
constexpr uint16_t kItems = 9;
constexpr uint16_t kPlaybackItem = 7, kRemapItem = 8, kSaveItem = 9;
// Values end inside the frame (its right border is column 80).
constexpr size_t kValueCells = kBoxRight - kValueColumn;
constexpr size_t kTitleLimit = 80;
constexpr KeyCode kCancelKey = 0x0300;  // Ctrl+2, the null character
constexpr pc::FarPtr kShiftFlags{0x0040, 0x0017};
constexpr uint8_t kShiftBits = 0x0F;

constexpr const char* kLabels[kItems] = {"Main menu",      "Begin macro",    "End macro",
                                         "Screen reader",  "Macro memory",   "Playback delay",
                                         "Macro playback", "Remap keyboard", "Save configuration"};

const char* OnOff(bool on) { return on ? "ON " : "OFF"; }

// The hot keys of items 1-4 in the block.
uint16_t ConfigBlock::*const kHotKeys[4] = {&ConfigBlock::MainMenuKey, &ConfigBlock::BeginMacroKey,
                                            &ConfigBlock::EndMacroKey, &ConfigBlock::ScreenReaderKey};

void DrawMenu(Keylo& k) {
  k.SaveScreen();
  screen::Screen& scr = *k.scr;
  scr.DrawFrame(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, k.TextAttr, k.AccentAttr, " Configuration Menu ");
  for (uint8_t row = kBoxTop + 1; row < kBoxBottom; ++row)
    scr.WriteAt(std::string(kBoxRight - kBoxLeft - 1, ' '), row, kBoxLeft + 1, k.TextAttr);
  const ConfigBlock b = k.Config();
  const std::string values[kItems] = {
      HotKeyName(b.MainMenuKey),          HotKeyName(b.BeginMacroKey),  HotKeyName(b.EndMacroKey),
      HotKeyName(b.ScreenReaderKey),      std::to_string(b.MacroMemory), std::to_string(b.DelayFactor),
      OnOff(k.SavedPlaybackEnabled),      OnOff(b.RemapKeyboard != 0),  "",
  };
  for (uint16_t i = 0; i < kItems; ++i) {
    const uint8_t row = uint8_t(kBoxTop + 1 + i);
    scr.WriteAt(kLabels[i], row, kLabelColumn, k.TextAttr);
    scr.WriteAt(values[i].substr(0, kValueCells), row, kValueColumn, k.TextAttr);
  }
}

void HighlightItem(Keylo& k) {
  k.scr->PaintAttrAt(kHighlightCells, uint8_t(k.PreviousConfigItem + kBoxTop), kHighlightColumn, k.TextAttr);
  k.scr->PaintAttrAt(kHighlightCells, uint8_t(k.ConfigMenuItem + kBoxTop), kHighlightColumn, k.HighlightAttr);
  k.PreviousConfigItem = k.ConfigMenuItem;
}

// The key's hardware scan code: extended codes through their table, the
// keys whose characters are control characters by their own scan code,
// everything else by the key that types the character.
uint8_t ScanCodeOf(KeyCode key) {
  const uint8_t c = uint8_t(key), scan = uint8_t(key >> 8);
  if (c == 0x00 || c == 0xE0) return ScanOfExtended(scan);
  if (scan == 0x01 || scan == 0x0E || scan == 0x0F || scan == 0x1C) return scan;
  return uint8_t(macro::CharToKey(c) >> 8);
}
}  // namespace

void AskNewHotKey(Keylo& k, resident::HotKey& key, std::string_view label) {
  const std::string title = (" New hot key for " + std::string(label) + " ").substr(0, kTitleLimit);
  k.ShowMessageBox(title, "Press new hot key or ^@ to cancel");
  // Remapping on, so that Ctrl and Alt combinations the BIOS does not report
  // still arrive as keys.
  const uint8_t remap = k.remap->RemapOn;
  k.remap->RemapOn = 1;
  for (;;) {
    const KeyCode pressed = k.scr->ReadKeyCode();
    const uint8_t shifts = k.m.mem().Read8(kShiftFlags) & kShiftBits;
    if (pressed == kCancelKey) break;
    if (shifts == 0) continue;
    const resident::HotKey wanted = resident::HotKey(shifts << 8 | ScanCodeOf(pressed));
    if (k.manager->popups.ChangeHotKey(key, wanted)) {
      key = wanted;
      break;
    }
  }
  k.remap->RemapOn = remap;
  k.CloseMessageBox();
}

void AskNumber(Keylo& k, uint16_t& value, uint16_t low, uint16_t high, uint8_t width, std::string_view prompt) {
  k.ShowMessageBox("", "");
  bool escaped = false;
  k.editor->EditWord(prompt, 7, 7, width, k.TextAttr, k.TextAttr, low, high, escaped, value);
  k.CloseMessageBox();
}

bool ConfigureCommand(Keylo& k) {
  for (;;) {
    DrawMenu(k);
    const uint8_t choice =
        k.ChooseFromMenu(MenuLayout::Vertical, true, kItems, k.ConfigMenuItem, "", [&k] { HighlightItem(k); });
    const bool escaped = choice == kEscChar;
    if (escaped || k.ConfigMenuItem != kPlaybackItem)
      k.scr->RestoreRect(1, kBoxTop, 80, kBoxBottom, false, k.BoxRestore[0]);
    if (escaped) return false;

    ConfigBlock b = k.Config();
    const uint16_t item = k.ConfigMenuItem;
    if (item <= 4) {
      resident::HotKey hot_key = b.*kHotKeys[item - 1];
      AskNewHotKey(k, hot_key, kLabels[item - 1]);
      b.*kHotKeys[item - 1] = hot_key;
    } else if (item == 5) {
      uint16_t memory = b.MacroMemory;
      AskNumber(k, memory, 500, 65000, 5, "Memory to set aside for macros (500..65000): ");
      b.MacroMemory = memory;
    } else if (item == 6) {
      uint16_t delay = b.DelayFactor;
      AskNumber(k, delay, 0, 100, 3, "Delay factor during macro playback (0..100): ");
      b.DelayFactor = delay;
      k.engine->PlaybackDelay = delay;
    } else if (item == kPlaybackItem) {
      k.SavedPlaybackEnabled = !k.SavedPlaybackEnabled;
    } else if (item == kRemapItem) {
      b.RemapKeyboard = b.RemapKeyboard != 0 ? 0 : 1;
      k.remap->RemapOn = b.RemapKeyboard;
    }
    k.SetConfig(b);
    if (item == kSaveItem) SaveConfiguration(k);
  }
}

}  // namespace keylo
