// The headless run: no terminal. Boots the PC, types the key scripts,
// lets it run until idle (--until-idle), until the guest ends, or for
// --max-seconds of virtual time, then writes the final screen.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/frontend/frame.h"
#include "host/frontend/options.h"

namespace frontend {

// `scripts` are the key scripts in order (already read and checked).
// Returns dospc's exit status.
int RunHeadless(const Options& o, const std::vector<std::string>& scripts, std::ostream& err);

// Writes --screen-out, --attrs-out and --png-out for the PC's screen; false
// (with a message on err) when a file cannot be written.
bool WriteScreenFiles(const Options& o, pc::Pc& pc, std::ostream& err);

// The picture of `f` (the adapter's font height chosen from the adapter and
// the rows) as a PNG at `path`; an error text, or empty.
std::string WriteScreenPng(const std::string& path, const Frame& f, pc::Adapter adapter,
                           double virtual_ms);

}  // namespace frontend
