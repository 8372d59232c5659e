// The host clipboard through the terminal: OSC 52 asks the terminal (and
// tmux, which passes it on) to put text on the system clipboard. Nothing
// is read back; pasting stays the terminal's own, typed as keys.
#pragma once

#include <string>
#include <string_view>

namespace frontend {

std::string Base64(std::string_view bytes);
// The escape sequence that sets the clipboard to `utf8` (ST-terminated).
std::string ClipboardSequence(std::string_view utf8);

}  // namespace frontend
