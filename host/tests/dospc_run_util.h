// Running dospc the way a person does, for its tests: a shell command with
// its exit status and output files, and a private tmux server to type into.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>

#include "pc/harness/temp_dir.h"

namespace dospc_test {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

using pc::TempDir;

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs `command` with sh; stdout and stderr are caught in files of `dir`.
inline RunResult RunDospc(const std::string& command, const TempDir& dir) {
  const auto out = dir / "stdout.txt", err = dir / "stderr.txt";
  const int raw = std::system((command + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) +
                               " </dev/null").c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// Polls `ready` for up to `seconds` (a wait for the program, not a timing check).
inline bool WaitUntil(const std::function<bool()>& ready, double seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// A tmux server of the test's own (named after the test's directory) with
// one 80x25 pane.
class Tmux {
 public:
  Tmux(const TempDir& dir, const std::string& command, int cols = 80, int rows = 25) {
    socket_ = dir.path().filename().string();
    Cmd("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        Quote(command));
  }
  ~Tmux() { Cmd("kill-server"); }

  // tmux key names (a, M-`, S-F1, C-], Enter...), one after the other.
  void Keys(std::initializer_list<std::string> keys) {
    std::string args = "send-keys";
    for (const std::string& k : keys) args += " " + Quote(k);
    Cmd(args);
  }
  void Paste(const std::string& text) {
    Cmd("set-buffer -- " + Quote(text));
    Cmd("paste-buffer -p");
  }
  std::string Screen() { return Output("capture-pane -p"); }
  std::string Display(const std::string& format) {
    std::string s = Output("display -p " + Quote(format));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

 private:
  int Cmd(const std::string& args) {
    return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string Output(const std::string& args) {
    std::string out;
    if (FILE* p = popen(("tmux -L " + socket_ + " " + args + " 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  std::string socket_;
};

}  // namespace dospc_test
