// The key-script notation of the harness, parsed into key changes.
//
//   plain text        each character typed with Shift as the US layout needs it
//                     ("\n" is Enter, "\t" is Tab)
//   <Name>            a named key: Enter, Esc, Tab, Backspace, Space, F1..F12,
//                     Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
//                     CapsLock, NumLock, ScrollLock, Keypad0..Keypad9, Keypad+,
//                     Keypad-, Keypad*, Keypad/, Keypad., KeypadEnter, PrtSc,
//                     SysReq, Pause, Break (Ctrl + Pause), and the modifiers alone
//   <Mod+...+Key>     modifiers held around the key: Shift, Ctrl, Alt (the left
//                     ones) or LShift, RShift, LCtrl, RCtrl, LAlt, RAlt; the key
//                     is a name or one character (<Alt+=>, <Ctrl+Right>, <Alt+`>)
//   <wait 500>        let 500 ms pass
//   <press Alt>       one key goes down (and stays down) ... <release Alt>
//                     brings it up: for keys held across others
//                     (<press Alt><Keypad6><Keypad5><release Alt>)
//   <<                a literal '<'
// Names are matched without regard to case. A script with an unknown name or
// a character no key types is refused as a whole, naming the culprit and its
// position (1-based, in bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/kbc_keys.h"

namespace pc {

struct ScriptEvent {
  enum class Kind { Press, Release, Wait };
  Kind kind = Kind::Press;
  PhysicalKey key = PhysicalKey::None;
  double ms = 0;  // Wait only
  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

struct ParsedScript {
  bool ok = false;
  std::vector<ScriptEvent> events;
  std::string error;
};

ParsedScript ParseKeyScript(std::string_view script);

}  // namespace pc
