// RIREV as a native DOS program: the banner, the command line, a resident
// copy found or removed, the help file opened, and the three pop-ups (the
// topic for the word at the cursor, the topic shown last, the topic index)
// installed with the resident manager before the program stays resident.
#pragma once

#include <memory>
#include <string>

#include "pc/program/program.h"
#include "pc/program/program_catalog.h"
#include "resident/critical_error.h"
#include "resident/hook_registry.h"
#include "resident/manager.h"
#include "resident/runtime.h"
#include "screen/editor.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "viewer/help_window.h"
#include "viewer/rirev_options.h"
#include "viewer/rirev_swap.h"
#include "windows/library.h"

namespace shell {
class Dos;
}

namespace viewer {

class RirevProgram : public pc::dos::NativeProgram {
 public:
  int Main(pc::dos::ProgramContext& ctx) override;

 private:
  enum class PopupKind : uint8_t { Lookup, Previous, Index };

  void Print(const std::string& text);
  [[noreturn]] void Fatal(const std::string& message, uint8_t code);
  [[noreturn]] void Usage();
  bool WaitForKey();
  void StartUnits();
  [[noreturn]] void RemoveResidentCopy();
  void OpenHelpFile();
  void DefinePopups();
  [[noreturn]] void Install();
  // Going resident with the swapping kernel (rirev_kernel.cpp).
  std::string PrepareSwapping(uint16_t image_paragraphs);
  std::string FullPath(const std::string& name);
  [[noreturn]] void KeepKernel(uint16_t image_paragraphs);
  void SwappedPopup(PopupKind kind);
  bool VectorPointsIntoRegion() const;
  void ShowNote(const std::string& text);
  void HideNote();
  void WaitOnMessage(const std::string& text);
  [[noreturn]] void SwapRestart();
  void AbandonSwapping();
  pc::Exit Service(pc::Regs& r);
  uint16_t ExtraParagraphs() const;

  // Exec mode (rirev_exec.cpp).
  std::string FindChild(shell::Dos& dos, const std::string& name);
  [[noreturn]] void RunChild();

  // The pop-ups (rirev_popups.cpp).
  void Popup(PopupKind kind);
  bool Prepare(bool place_away_from_cursor);
  void RunIndex();
  void ShowAndAct(uint16_t topic);
  bool ActOnClosing();
  void MoveWindow();
  // The load-file command (rirev_load.cpp).
  void LoadHelpFile();
  bool FileExists(const std::string& path);
  bool FoundOnPath(const std::string& name);
  bool OpenInWindow(const std::string& name, uint8_t& result);
  void ChooseIndexColumns();
  std::string EnvironmentValue(const std::string& name);
  void Tone(uint16_t hz, uint16_t ms);
  HelpColors ChooseColors();

  pc::dos::ProgramContext* ctx_ = nullptr;
  RirevSettings settings_;
  std::unique_ptr<pc::RoutineArena> arena_;
  std::unique_ptr<screen::ProgramFarHeap> heap_;
  std::unique_ptr<resident::Runtime> runtime_;
  std::unique_ptr<screen::Screen> screen_;
  std::unique_ptr<windows::WindowLibrary> lib_;
  std::unique_ptr<resident::CriticalErrorUnit> crit_;
  std::unique_ptr<resident::HookRegistry> registry_;
  std::unique_ptr<resident::Manager> manager_;
  std::unique_ptr<HelpUnit> help_;
  std::unique_ptr<screen::Mouse> mouse_;  // never started: the editor only hides it
  std::unique_ptr<screen::LineEditor> editor_;
  HelpWindow* hw_ = nullptr;
  pc::FarPtr text_{};      // DOS output and file names
  pc::FarPtr name_{};      // the module name
  pc::FarPtr dialog_{};    // screen rows 12-14, kept for the load-file dialog
  // The resident kernel: everything below kernel_end_ stays in memory when
  // RIREV swaps (PSP, load module and its stack, routines, module record and
  // name, the pop-ups' stack, the swap file names).
  pc::FarPtr popup_stack_{};
  pc::FarPtr swap_names_{};
  uint16_t kernel_end_ = 0;
  std::unique_ptr<SwapSpace> swap_;  // none when everything stays in memory
  bool swapped_out_ = false;         // the image is in its store: pop-ups swap it in
  bool swap_broken_ = false;         // the image could not be written back
  std::string note_chars_, note_attrs_;  // the cells under a note on row 1
  uint8_t left_ = 1, top_ = 1;  // the window's place
};

void AddToCatalog(pc::dos::ProgramCatalog& catalog);

}  // namespace viewer
