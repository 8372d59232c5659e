// The machine menu: the front end's own small menu, opened with the
// machine key (Ctrl+], which the PC never sees) and drawn over the PC's
// screen. It powers off, resets, toggles the speed, writes a screenshot,
// copies the screen's text to the host clipboard, toggles Scroll/Num/Caps
// Lock, and can send the PC Ctrl+Break or the machine key itself.
#pragma once

#include <string>

#include "host/frontend/frame.h"
#include "host/frontend/key_decoder.h"
#include "pc/board/board.h"

namespace frontend {

enum class MenuAction {
  None,        // the menu stays open
  Close,
  PowerOff,
  Reset,
  ToggleSpeed,
  Screenshot,
  CopyText,
  ScrollLock,
  NumLock,
  CapsLock,
  Break,
  SendMachineKey,
};

// Whether an event is the machine key (Ctrl+], pressed or typed).
bool IsMachineKey(const InputEvent& e);

class MachineMenu {
 public:
  bool is_open() const { return open_; }
  void Open() { open_ = true; }
  void Close() { open_ = false; }

  // What a key in the open menu does. Every action but None closes it (the
  // machine key itself too); what an action did is for the status line.
  MenuAction Handle(const InputEvent& e);

  void SetSpeedLabel(std::string s) { speed_ = std::move(s); }
  void SetCpuLabel(std::string s) { cpu_ = std::move(s); }

  // Draws the open menu over the middle of `f`.
  void Draw(Frame& f) const;

 private:
  bool open_ = false;
  std::string speed_ = "normal";
  std::string cpu_ = pc::CpuName(pc::CpuKind::At286);
};

// Draws a one-line message over the bottom row of `f` (what the last menu
// action did, or that the terminal is smaller than the PC's screen).
void DrawStatusLine(Frame& f, const std::string& text);

}  // namespace frontend
