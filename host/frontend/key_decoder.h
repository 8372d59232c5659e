// The terminal escape decoder: turns the bytes a terminal sends for keys
// into PC key events. It understands plain characters and control codes,
// ESC-prefixed Alt, xterm CSI and SS3 sequences with modifier parameters
// (ESC [1;3A), the Linux console's and rxvt's function keys, bracketed
// paste, and the kitty keyboard protocol with key release and left/right
// modifiers, plus the terminal's answers to the queries that detect it.
//
// A pure state machine over a byte source: no I/O, no clock. The caller
// says when a pause in the input means a lone ESC is the Esc key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/frontend/pc_keys.h"

namespace frontend {

struct InputEvent {
  enum class Type {
    Key,          // key, kind, mods
    Text,         // characters with no key of their own, or a paste: typed
    KittyFlags,   // the terminal answered the keyboard protocol query (value = flags)
    DeviceAttrs,  // the terminal answered the primary device attributes query
  };
  // Tap: the terminal reports a keystroke without its release.
  enum class Kind { Tap, Press, Release };

  Type type = Type::Key;
  PcKey key = PcKey::None;
  Kind kind = Kind::Tap;
  Mods mods;
  std::u32string text;
  int value = 0;

  static InputEvent Tap(PcKey k, uint8_t mods = 0) {
    InputEvent e;
    e.key = k;
    e.mods.bits = mods;
    return e;
  }
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class KeyDecoder {
 public:
  // Decodes what it can of `bytes` (appended to anything held back).
  std::vector<InputEvent> Feed(std::string_view bytes);
  // Input paused: a held-back lone ESC (or ESC + partial sequence) is
  // decoded as typed.
  std::vector<InputEvent> Timeout();
  // Whether bytes are held back waiting for the rest of a sequence.
  bool Pending() const { return !buf_.empty(); }
  // The kitty protocol with event types is on: a key sequence without an
  // event type is a press (its release follows).
  void SetKittyEvents(bool on) { kitty_events_ = on; }

 private:
  // Decodes one event from the front of buf_; returns bytes used, 0 when
  // the sequence is incomplete. `final` decodes what is there regardless.
  size_t DecodeOne(bool final, std::vector<InputEvent>& out);
  size_t DecodeEscape(bool final, std::vector<InputEvent>& out);
  size_t DecodeCsi(size_t start, uint8_t alt, std::vector<InputEvent>& out);
  size_t DecodeSs3(size_t start, uint8_t alt, std::vector<InputEvent>& out);
  size_t DecodeUtf8(size_t start, uint8_t alt, bool final, std::vector<InputEvent>& out);

  std::string buf_;
  bool in_paste_ = false;
  bool kitty_events_ = false;
  std::u32string paste_;
};

// The key and shift state that type a printable character on a US keyboard
// (pc/abi/us_layout.h); None for control codes and characters without a
// key of their own.
struct CharKey {
  PcKey key = PcKey::None;
  bool shift = false;
};
CharKey KeyForChar(char32_t c);

}  // namespace frontend
