// The machine menu: the front end's own small menu, opened with the
// machine key (Ctrl+], which the PC never sees) and drawn over the PC's
// screen. It powers off, resets, toggles the speed, writes a screenshot,
// toggles Scroll/Num/Caps Lock, and can send the PC Ctrl+Break or the
// machine key itself.
#pragma once

#include <string>

#include "host/frontend/frame.h"
#include "host/frontend/key_decoder.h"

namespace frontend {

enum class MenuAction {
  None,        // the menu stays open
  Close,
  PowerOff,
  Reset,
  ToggleSpeed,
  Screenshot,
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

  // What a key in the open menu does. Actions other than None close it,
  // except ToggleSpeed and Screenshot, after which it shows their result.
  MenuAction Handle(const InputEvent& e);

  void SetSpeedLabel(std::string s) { speed_ = std::move(s); }
  void SetStatus(std::string s) { status_ = std::move(s); }

  // Draws the open menu over the middle of `f`.
  void Draw(Frame& f) const;

 private:
  bool open_ = false;
  std::string speed_ = "normal";
  std::string status_;
};

}  // namespace frontend
