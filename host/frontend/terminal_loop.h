// dospc in a terminal: the Session over the terminal's seams (its display
// as ANSI sequences, its input, its size, clipboard and signals).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/frontend/options.h"
#include "host/frontend/session.h"

namespace frontend {

// Returns dospc's exit status; the terminal is restored before it returns.
// `scripts` (checked key scripts) are typed once the PC has booted.
int RunInTerminal(const Options& o, std::ostream& err, GuestFactory guest = {},
                  const std::vector<std::string>& scripts = {});

}  // namespace frontend
