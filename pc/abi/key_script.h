// The key-script notation of the harness, parsed into key changes.
//
//   plain text        each character typed with Shift as the US layout needs it
//                     (line feed is Enter, tab is Tab)
//   <Name>            a named key: Enter, Esc, Tab, Backspace, Space, F1..F12,
//                     Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
//                     CapsLock, NumLock, ScrollLock, Keypad0..Keypad9, Keypad+,
//                     Keypad-, Keypad*, Keypad/, Keypad., KeypadEnter, PrtSc,
//                     SysReq, Pause, Break (Ctrl + Pause), and the modifiers alone
//   <Mod+...+Key>     modifiers held around the key: Shift, Ctrl, Alt (the left
//                     ones) or LShift, RShift, LCtrl, RCtrl, LAlt, RAlt; the key
//                     is a name or one character (<Alt+=>, <Ctrl+Right>, <Alt+`>)
//   <wait 500>        let 500 ms pass: whole milliseconds, at most kMaxWaitMs
//   <press Alt>       one key goes down (and stays down) ... <release Alt>
//                     brings it up: for keys held across others
//                     (<press Alt><Keypad6><Keypad5><release Alt>)
//   <<                a literal '<'
// Names are matched without regard to case. A script with an unknown name or
// a character no key types is refused as a whole, naming the culprit and its
// position (1-based, in bytes).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pc/abi/kbc_keys.h"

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

inline constexpr uint32_t kMaxWaitMs = 3'600'000;  // one hour

// The whole script's key changes at once (for short scripts and tests).
ParsedScript ParseKeyScript(std::string_view script);
// Checks a script without keeping its key changes: empty, or the error.
std::string CheckKeyScript(std::string_view script);

// Reads a script one stroke at a time, so typing a long script needs
// memory for its text only, never for all its key changes at once.
class ScriptReader {
 public:
  explicit ScriptReader(std::string script);
  // A reader that gives these changes and waits.
  static ScriptReader Of(std::vector<ScriptEvent> events);
  // The next key change or wait; false at the end or at an error (error()).
  bool Next(ScriptEvent& e);
  const std::string& error() const { return error_; }

 private:
  std::string script_;
  size_t pos_ = 0;
  std::deque<ScriptEvent> ready_;  // the rest of the current stroke
  std::string error_;
};

}  // namespace pc
