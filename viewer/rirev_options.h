// RIREV's settings and its command line: words split at blanks, control
// characters and "/", options "/x" or "-x", the help file name completed,
// and every refusal as the message the program ends with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr char kRirevName[] = "RIREV";
inline constexpr char kRirevVersion[] = "1.09";
inline constexpr size_t kMaxHelpName = 79;
inline constexpr size_t kMaxExecLine = 127;
inline constexpr size_t kMaxSwapName = 64;

struct RirevSettings {
  std::string help_file = "BWRK.HLP";
  uint8_t help_height = 12;
  uint16_t lookup_key = 0x023B;    // left Shift + F1
  uint16_t previous_key = 0x023C;  // left Shift + F2
  uint16_t index_key = 0x023D;     // left Shift + F3
  std::string swap_path;           // "" or ending in "\" (or ":")
  std::string exec_line;           // program and its command line
  bool black_white = false;
  bool swapping = true;
  bool ems_allowed = true;
  bool swap_message = true;
  bool exec_mode = false;
  bool unload = false;
  bool usage = false;
};

struct ParseResult {
  bool ok = true;
  std::string message;  // the fatal message when !ok
};

// Reads `tail` (the command tail) into `s`; `screen_rows` bounds /H.
ParseResult ParseCommandLine(std::string_view tail, uint16_t screen_rows, RirevSettings& s);

// Upper-cased, ".HLP" added when the last path part has no extension.
std::string CompleteHelpName(std::string_view word);

// A hot key's name as RIREV writes it: "<Left Shift><F1>".
std::string HotKeyName(uint16_t key);

}  // namespace viewer
