// dospc's command line, parsed by a pure function: no file is read and no
// directory is looked at here (CheckOptions does that afterwards).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace frontend {

struct KeySource {
  bool is_file = false;  // --keys-file FILE, else --keys SCRIPT
  std::string text;
};

struct Options {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;

  pc::PcConfig pc;                       // adapter, rows, DOS, keyboard, stand-ins, drives
  bool clock_given = false;              // --clock said; else real in a terminal, manual headless
  std::vector<std::string> run;          // --run, in order
  std::vector<KeySource> keys;           // --keys / --keys-file, in order
  bool headless = false;
  bool until_idle = false;
  std::optional<double> max_seconds;     // virtual seconds
  std::string screen_out;
  std::string attrs_out;
  std::string png_out;                   // the final screen as a picture
  std::string record;                    // the terminal session as an asciicast file
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
  bool ok() const { return error.empty(); }
};

// args without the program name.
ParseResult ParseOptions(const std::vector<std::string>& args);

// Checks what needs the file system: every --drive directory exists.
// Returns an error line, or empty.
std::string CheckOptions(const Options& options);

// --help text.
std::string UsageText();

}  // namespace frontend
