// dospc in a terminal: boots the PC, draws its screen by damage at a capped
// rate, turns the terminal's keys into PC key changes, and runs the machine
// menu. The host thread sleeps in poll() between frames; while nothing on
// the screen changes it wakes only a few times a second.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/frontend/options.h"

namespace frontend {

// Makes the guest's main routine for a freshly built PC (tests put their
// own programs in; dospc uses the --run commands and the default start).
using GuestFactory = std::function<std::function<void(pc::Machine&)>(pc::Pc&)>;

// Returns dospc's exit status; the terminal is restored before it returns.
// `scripts` (checked key scripts) are typed once the PC has booted.
int RunInTerminal(const Options& o, std::ostream& err, GuestFactory guest = {},
                  const std::vector<std::string>& scripts = {});

}  // namespace frontend
