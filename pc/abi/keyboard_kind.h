// The two keyboards a PC can have: the enhanced 101/102-key keyboard with
// its separate cursor block and F11/F12, and the 84-key AT keyboard. The
// BIOS's key words and the macro file's key names depend on which it is.
#pragma once

namespace pc {

enum class KeyboardKind { Enhanced101, At84 };

}  // namespace pc
