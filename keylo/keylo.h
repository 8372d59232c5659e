// KEYLO, the resident keyboard macro processor: the program state that lives
// as long as the resident copy, its units in start-up order, and the
// message-box routines through which every command talks to the user.
//
// One instance per start of the program: the resident copy and a second
// start are two instances, and only the second start's own state is ever
// touched by the second start (it reaches the resident copy through its
// service entry).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keylo/config_block.h"
#include "keylo/dos_util.h"
#include "macro/editor.h"
#include "macro/engine.h"
#include "pc/core/routine_arena.h"
#include "pc/program/program.h"
#include "resident/critical_error.h"
#include "resident/hook_registry.h"
#include "resident/manager.h"
#include "resident/remap.h"
#include "resident/runtime.h"
#include "screen/editor.h"
#include "screen/far_heap.h"
#include "screen/mouse.h"
#include "screen/screen.h"

namespace keylo {

using pc::FarPtr;
using pc::KeyCode;
using pc::Regs;
using screen::VideoAttr;

inline constexpr char kProgramTitle[] = "KEYLO PLUS: Macro Processor 5.21";
inline constexpr char kNotice[] = "Keyboard macros for every program. Free to copy and share.";
inline constexpr char kInstallFailed[] = "Unable to install KEYLO PLUS. Aborting...";
inline constexpr uint16_t kScreenSaveRowBytes = 160;
inline constexpr uint16_t kPopupStackBytes = 512;
inline constexpr uint16_t kMainStackBytes = 4096;
inline constexpr uint8_t kMessageTop = 6, kMessageBottom = 8, kMessageLeft = 5, kMessageRight = 76;
inline constexpr size_t kMaxArgument = 127;

enum class MenuLayout : uint8_t { Horizontal, Vertical };
inline constexpr uint8_t kEscChar = 0x1B;

class Keylo {
 public:
  explicit Keylo(pc::dos::ProgramContext& ctx);
  ~Keylo();

  // The start-up sequence; ends the program (exit code or resident).
  [[noreturn]] void Run();

  // ---- Units, in start-up order ------------------------------------------------
  pc::dos::ProgramContext& ctx;
  pc::Machine& m;
  std::unique_ptr<pc::RoutineArena> arena;
  std::unique_ptr<resident::Runtime> runtime;
  std::unique_ptr<resident::Remapper> remap;
  std::unique_ptr<resident::CriticalErrorUnit> crit;
  std::unique_ptr<DosUtil> dos;
  std::unique_ptr<screen::ProgramFarHeap> far_heap;
  std::unique_ptr<screen::Screen> scr;
  std::unique_ptr<screen::Mouse> mouse;
  std::unique_ptr<screen::LineEditor> editor;
  std::unique_ptr<resident::HookRegistry> registry;
  std::unique_ptr<resident::Manager> manager;
  std::unique_ptr<macro::MacroEngine> engine;
  std::unique_ptr<macro::MacroEditor> macro_editor;

  // ---- Configuration ----------------------------------------------------------------
  // The ConfigBlock in the program's loaded image (PC memory); the
  // configuration menu changes it there, saving writes it to the file.
  FarPtr config_at{};
  ConfigBlock Config() const;
  void SetConfig(const ConfigBlock& b);
  std::string Title() const { return TitleOf(Config()); }
  // The configuration menu's highlighted item and the one before (1-9);
  // kept from one pop-up to the next.
  uint16_t ConfigMenuItem = 1;
  uint16_t PreviousConfigItem = 1;

  // ---- Program state -------------------------------------------------------------------
  std::string BannerTitle = kProgramTitle;
  std::string MainKeyName;
  uint16_t MaxRows = 25;
  FarPtr PopupScreenSave{};
  FarPtr MessageRestore{};                  // row 6 of the copy
  std::array<FarPtr, 3> BoxRestore{};       // row 4: configuration menu, macro list, edit prompt
  std::array<FarPtr, 3> PopupStacks{};      // tops of the three 512-byte stacks
  std::string CommandArgument;
  bool UnloadRequested = false;

  // ---- Pop-up state ----------------------------------------------------------------------
  bool PopupActive = false;
  bool ScreenSaved = false;
  bool KeepMessageBox = false;
  bool SavedPlaybackEnabled = false;
  uint16_t CurrentMenuItem = 1;
  uint16_t PreviousMenuItem = 1;
  std::string LastFileName;
  KeyCode RecordTrigger = 0;  // the key being recorded, from Begin macro to End macro
  VideoAttr AccentAttr = 0x0F, TextAttr = 0x0E, HighlightAttr = 0x1F;

  // ---- Start-up pieces -------------------------------------------------------------------
  [[noreturn]] void FatalExit(std::string_view message);
  void WriteLine(std::string_view text);  // to standard output, with a line end

  // ---- Pop-ups and the menu ------------------------------------------------------------
  void ChooseColours();
  bool ScreenSuitable() const;
  // Saves rows 1..min(MaxRows, screen rows) unless this pop-up saved them already.
  void SaveScreen();
  void RestoreScreen();
  void MainMenu();
  uint8_t ChooseFromMenu(MenuLayout layout, bool wrap, uint16_t n, uint16_t& current,
                         std::string_view letters, const std::function<void()>& redraw);

  // ---- Message box and questions -----------------------------------------------------
  void ShowMessageBox(std::string_view title, std::string_view text);
  void CloseMessageBox();
  KeyCode AskKey(std::string_view title, std::string_view text);
  bool ConfirmYesNo(std::string_view title, std::string_view question, uint8_t default_letter);
  // True when the prompt was left with Esc.
  bool AskString(std::string_view title, std::string_view prompt, std::string& text);
  void ShowBriefly(std::string_view text, uint16_t ms);
  void ShowAndWait(std::string_view text);
  void Beep();

  // ---- Service interface -----------------------------------------------------------------
  pc::Exit ServiceEntry(Regs& r);
  // The text as one keystroke per character, in the editor's work list.
  FarPtr TextToKeyList(std::string_view text);

 private:
  void StartUnits();
  void PrintBanner();
  void PrepareState();
  void ExamineCommandLine();
  [[noreturn]] void Install();
  FarPtr AddPopup(const char* description, void (*body)(Keylo&));
  void MenuBar();
  void HighlightMenuItem();

  FarPtr service_name_{};  // the file name handed to a resident copy
  uint16_t saved_cursor_pos_ = 0, saved_cursor_shape_ = 0;
};

}  // namespace keylo
