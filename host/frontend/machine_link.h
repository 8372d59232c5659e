// Where the front end meets the PC model's parts: key changes into the
// keyboard controller, the room left in the BIOS keyboard buffer, the
// guest's start (the --run commands, then the command interpreter), and
// the exit code of the last program that ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/frontend/pc_keys.h"
#include "pc/pc.h"

namespace frontend {

// Hands one key change to the keyboard controller. Call while the guest
// does not run (idle under the manual clock, or inside WithBaton).
void SendKey(pc::Pc& pc, const KeyChange& change);

// Whether the PC can take another key change without losing it: the
// keyboard controller has sent everything it holds and the BIOS buffer has
// room for a few more words (a paste must not outrun the program reading).
bool KeyboardReady(pc::Pc& pc);

// The guest: each --run command in order (through the command interpreter
// with /C when there is one, else the program itself), then what the PC
// starts by default.
std::function<void(pc::Machine&)> GuestMain(pc::Pc& pc, std::vector<std::string> run);

// The exit code of the last program that ended (0 if none).
int LastExitCode(pc::Pc& pc);

}  // namespace frontend
