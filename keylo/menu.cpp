// The main menu pop-up: entry and exit (screen, cursor, playback, break
// state given back), the menu bar with its dispatch to one handler per
// command, and the general menu-choice routine.
#include <algorithm>

#include "keylo/commands.h"
#include "keylo/keylo.h"
#include "screen/strings.h"

namespace keylo {

namespace {
// Fills the 78 columns between the frame's sides. The columns in kCommands follow from it: text
// starts at column 2, so "Edit" at offset 2 is at column 4.
constexpr char kMenuText[] = "  Edit  Delete  Read  Write  List  Status  Configure  Unload  cApture  Print  ";
constexpr uint8_t kMenuRow = 2;
constexpr uint8_t kEnterChar = 0x0D;
constexpr uint8_t kScanHome = 0x47, kScanEnd = 0x4F, kScanLeft = 0x4B, kScanRight = 0x4D, kScanUp = 0x48,
                  kScanDown = 0x50;

struct MenuCommand {
  char letter;
  uint8_t column;  // of the label
  uint8_t width;
  // True closes the menu, false keeps it open for another choice.
  bool (*run)(Keylo&);
};
constexpr MenuCommand kCommands[] = {
    {'E', 4, 4, EditCommand},       {'D', 10, 6, DeleteCommand},   {'R', 18, 4, ReadCommand},
    {'W', 24, 5, WriteCommand},     {'L', 31, 4, ListCommand},     {'S', 37, 6, StatusCommand},
    {'C', 45, 9, ConfigureCommand}, {'U', 56, 6, UnloadCommand},   {'A', 64, 7, CaptureCommand},
    {'P', 73, 5, PrintCommand},
};
constexpr uint16_t kItems = uint16_t(std::size(kCommands));
// Must keep the order of kCommands: a letter's position here becomes the item number that
// HighlightMenuItem uses as an index there. The assertion below compares only the lengths.
constexpr char kLetters[] = "EDRWLSCUAP";
static_assert(sizeof(kMenuText) - 1 == 78 && sizeof(kLetters) - 1 == kItems);
}  // namespace

// Item numbers start at 1, and current is changed in place, so the caller sees the last position
// even after Esc.
uint8_t Keylo::ChooseFromMenu(MenuLayout layout, bool wrap, uint16_t n, uint16_t& current,
                              std::string_view letters, const std::function<void()>& redraw) {
  auto step = [&](int delta) {
    const int next = int(current) + delta;
    if (next >= 1 && next <= int(n)) {
      current = uint16_t(next);
    } else if (wrap) {
      // With ten items, a step right from 10 goes to 1 and a step left from 1 goes to 10; without
      // wrap the position stays.
      current = delta < 0 ? n : 1;
    }
  };
  for (;;) {
    redraw();
    const KeyCode key = scr->ReadKeyCode();
    const uint8_t c = uint8_t(key);
    // A nonzero low byte is a character; zero marks a key known only by its scan code in the high
    // byte.
    if (c != 0) {
      const uint8_t upper = screen::UpperChar(c);
      const size_t at = letters.find(char(upper));
      if (at != std::string_view::npos) {
        // A letter chooses at once, without Enter. Enter itself passes all these tests and takes
        // the current item.
        current = uint16_t(at + 1);
      } else if (c == kEscChar) {
        return kEscChar;
      } else if (c != kEnterChar) {
        continue;
      }
      // Shows the highlight on the chosen item before its command runs.
      redraw();
      return current >= 1 && current <= letters.size() ? uint8_t(letters[current - 1]) : 0;
    }
    const uint8_t scan = uint8_t(key >> 8);
    const bool horizontal = layout == MenuLayout::Horizontal;
    if (scan == kScanHome) {
      current = 1;
    } else if (scan == kScanEnd) {
      current = n;
    } else if (scan == (horizontal ? kScanLeft : kScanUp)) {
      step(-1);
    } else if (scan == (horizontal ? kScanRight : kScanDown)) {
      step(+1);
    }
  }
}

void Keylo::HighlightMenuItem() {
  const MenuCommand& previous = kCommands[PreviousMenuItem - 1];
  // The old item is painted first, so that when both are the same it ends up highlighted. One
  // blank on each side is included: "Edit" at 4 to 7 paints columns 3 to 8.
  scr->PaintAttrAt(uint16_t(previous.width + 2), kMenuRow, uint8_t(previous.column - 1), TextAttr);
  const MenuCommand& current = kCommands[CurrentMenuItem - 1];
  scr->PaintAttrAt(uint16_t(current.width + 2), kMenuRow, uint8_t(current.column - 1), HighlightAttr);
  PreviousMenuItem = CurrentMenuItem;
}

void Keylo::MenuBar() {
  scr->DrawFrame(1, 1, 80, 3, TextAttr, AccentAttr, "");
  scr->WriteAt(std::string(78, ' '), kMenuRow, 2, TextAttr);
  scr->WriteAt(BannerTitle, 1, uint8_t((80 - BannerTitle.size()) / 2), HighlightAttr);
  scr->WriteAt(kMenuText, kMenuRow, 2, TextAttr);
  for (;;) {
    // CurrentMenuItem is passed by reference, so the next opening starts on the item used last.
    const uint8_t choice = ChooseFromMenu(MenuLayout::Horizontal, true, kItems, CurrentMenuItem, kLetters,
                                          [this] { HighlightMenuItem(); });
    if (choice == kEscChar) return;
    const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [choice](const MenuCommand& c) { return uint8_t(c.letter) == choice; });
    if (command != std::end(kCommands) && command->run(*this)) return;
  }
}

void Keylo::MainMenu() {
  scr->RefreshScreenState();
  ChooseColours();
  // Tested before anything is disabled or saved, so this early return has nothing to undo.
  if (!ScreenSuitable()) {
    Beep();
    return;
  }
  manager->popups.DisablePopups();
  PopupActive = true;
  // Read before DisableMacros, so that the exit restores the state from before the pop-up.
  SavedPlaybackEnabled = engine->PlaybackEnabled;
  engine->DisableMacros();
  const bool break_enabled = scr->state.BreakEnabled;
  scr->SaveCursor(saved_cursor_pos_, saved_cursor_shape_);
  scr->HideCursor();
  ScreenSaved = false;
  SaveScreen();
  MenuBar();
  // The exit undoes the entry in reverse order, and other pop-ups are enabled only when the rest
  // is back in place.
  RestoreScreen();
  scr->RestoreCursor(saved_cursor_pos_, saved_cursor_shape_);
  scr->state.BreakEnabled = break_enabled;
  engine->PlaybackEnabled = SavedPlaybackEnabled;
  PopupActive = false;
  manager->popups.EnablePopups();
}

}  // namespace keylo
