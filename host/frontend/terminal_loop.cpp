/*
 * Runs one session on the process's standard input and output. The single terminal object serves
 * it both as input source and as console services, while drawing passes through the display to a
 * callback that writes each piece to the terminal and, when recording, to the cast.
 */
#include "host/frontend/terminal_loop.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "host/frontend/ansi_display.h"
#include "host/frontend/asciicast.h"
#include "host/frontend/terminal.h"

namespace frontend {

namespace {

// An unset variable becomes "", since neither a string_view nor a stream may be given a null
// pointer.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

int RunInTerminal(const Options& o, std::ostream& err, GuestFactory guest,
                  const std::vector<std::string>& scripts) {
  if (!CanAddressCursor(Env("TERM"))) {
    err << "dospc: this terminal (TERM=" << Env("TERM")
        << ") cannot place the cursor; run with --headless and the screen files instead\n";
    return 1;
  }
  std::string error;
  std::unique_ptr<Terminal> term = Terminal::Open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!term) {
    err << "dospc: " << error << "\n";
    return 1;
  }
  std::unique_ptr<CastRecorder> cast;
  if (!o.record.empty()) {
    const ConsoleSize size = term->Size();
    cast = std::make_unique<CastRecorder>(o.record, size.cols, size.rows);
    if (!cast->ok()) {
      term.reset();
      err << "dospc: cannot write " << o.record << "\n";
      return 1;
    }
  }
  AnsiDisplay display(DetectColorDepth(Env("COLORTERM"), Env("TERM")), [&](std::string_view s) {
    term->Write(s);
    if (cast) cast->Output(s);
  });
  int status;
  {
    Session s(o, display, *term, *term, std::move(guest));
    for (const std::string& script : scripts) s.AddScript(script);
    status = s.Run();
    // The display's callback dereferences term, so nothing may draw from here on.
    term.reset();  // the terminal back before anything is said
    err << s.messages();
    if (s.abandoned()) {
      err.flush();
      // _Exit runs no destructors and flushes no streams, hence the flush of err just before.
      std::_Exit(status);  // the PC's thread cannot be joined
    }
  }
  return status;
}

}  // namespace frontend
