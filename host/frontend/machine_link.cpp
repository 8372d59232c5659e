/*
 * Small adapters that look up the keyboard controller or DOS in the Pc when they are called. If
 * the part is not there, a key change is dropped, the run commands are skipped and the exit code
 * is 0.
 */
#include "host/frontend/machine_link.h"

#include "pc/devices/kbc.h"
#include "pc/dos/dos.h"
#include "pc/harness/harness.h"

namespace frontend {

void SendKey(pc::Pc& pc, const KeyChange& change) {
  if (pc::Kbc* kbc = pc.Find<pc::Kbc>()) kbc->KeyEvent(change.key, change.pressed);
}

bool KeyboardReady(pc::Pc& pc) { return pc::KeyboardHasRoom(pc); }

std::function<void(pc::Machine&)> GuestMain(pc::Pc& pc, std::vector<std::string> run) {
  auto then = pc::DefaultGuestMain(pc);
  if (run.empty()) return then;
  // The returned function keeps a reference to pc, so the Pc must outlive it; the commands and the
  // default start are moved in.
  return [&pc, run = std::move(run), then = std::move(then)](pc::Machine& m) {
    if (pc::dos::Dos* d = pc.Find<pc::dos::Dos>()) {
      for (const std::string& line : run) {
        if (pc.config().programs.Has("COMMAND")) {
          d->StartProgram(d->ShellPath(), "/C " + line);
          continue;
        }
        // Without an interpreter: the program itself, its name completed
        // with .COM or .EXE as a command line would find it.
        const size_t blank = line.find(' ');
        const std::string program = line.substr(0, blank);
        const std::string tail = blank == std::string::npos ? "" : line.substr(blank + 1);
        for (const char* ext : {"", ".COM", ".EXE"}) {
          if (*ext && program.find('.') != std::string::npos) break;
          // "EDIT A.TXT" tries EDIT, EDIT.COM, then EDIT.EXE, each with the tail "A.TXT". Any
          // result but FileNotFound ends the search.
          if (d->StartProgram(program + ext, tail).error != pc::dos::DosError::FileNotFound) break;
        }
      }
    }
    then(m);
  };
}

int LastExitCode(pc::Pc& pc) {
  const pc::dos::Dos* d = pc.Find<pc::dos::Dos>();
  return d ? d->last_exit_code : 0;
}

}  // namespace frontend
