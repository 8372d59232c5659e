// Redirection and pipes. "a | b" runs a with its output in a temporary
// file, then b with its input from it, as DOS did; < > and >> point the
// standard handles at files for one command, through handle duplication.
#include <cstdio>
#include <vector>

#include "shell/interpreter.h"

namespace shell {

namespace {
constexpr uint8_t kFileExists = 0x50;
}  // namespace

bool Interpreter::Redirect(uint16_t std, const std::string& name, bool append) {
  uint16_t file = 0;
  uint8_t err = 0;
  if (std == 0) {
    err = dos_.Open(name, 0, file);
  } else if (append) {
    err = dos_.Open(name, 1, file);
    if (err == 0x02) err = dos_.Create(name, file);
    if (err == 0) dos_.SeekEnd(file);
  } else {
    err = dos_.Create(name, file);
  }
  if (err != 0) {
    SayLine(std != 0 ? "File creation error" : err == kAccessDenied ? "Access denied" : "File not found");
    return false;
  }
  uint16_t copy = 0;
  if (!Dos::Ok(dos_.Dup(std, copy))) {
    dos_.Close(file);
    SayLine("Too many open files");
    return false;
  }
  redirected_.push_back(Saved{std, copy});
  dos_.ForceDup(file, std);
  dos_.Close(file);
  return true;
}

void Interpreter::RestoreRedirections(size_t keep) {
  while (redirected_.size() > keep) {
    const Saved s = redirected_.back();
    redirected_.pop_back();
    dos_.ForceDup(s.copy, s.std);
    dos_.Close(s.copy);
  }
}

std::optional<std::string> Interpreter::MakeTempFile() {
  // TEMP if it is set, else the current directory, else the root of C: (the
  // current drive may be read-only).
  std::vector<std::string> dirs;
  if (const std::optional<std::string> temp = env_.Get("TEMP"); temp && !temp->empty()) dirs.push_back(*temp);
  dirs.emplace_back("");
  dirs.emplace_back("C:\\");
  for (std::string dir : dirs) {
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    for (int n = 1; n < 1000; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%%PIPE%d.$$$", n);
      const std::string path = dir + name;
      uint16_t h = 0;
      const uint8_t err = dos_.CreateNew(path, h);
      if (err == 0) {
        dos_.Close(h);
        temp_files_.push_back(path);
        return path;
      }
      if (err != kFileExists) break;
    }
  }
  return std::nullopt;
}

void Interpreter::RunLine(std::string_view line) {
  const std::optional<std::vector<Stage>> stages = ParsePipeline(line);
  if (!stages) {
    SayLine("Syntax error");
    return;
  }
  const Stage& first = stages->front();
  const bool outer = tail_cut_;
  if (stages->size() == 1 && first.input.empty() && first.output.empty()) {
    tail_cut_ = false;
    Execute(line);
    tail_cut_ = outer;
    return;
  }
  chain_ok_ = false;  // a batch file in a pipe or with redirection runs as if CALLed
  const size_t keep = redirected_.size(), temps = temp_files_.size();
  std::string previous;  // the temporary file the last stage wrote
  for (size_t i = 0; i < stages->size(); ++i) {
    const Stage& st = (*stages)[i];
    const bool last = i + 1 == stages->size();
    std::string next;
    if (!last) {
      const std::optional<std::string> t = MakeTempFile();
      if (!t) {
        SayLine("Intermediate file error during pipe");
        break;
      }
      next = *t;
    }
    bool ok = true;
    const std::string input = !st.input.empty() ? st.input : previous;
    if (!input.empty()) ok = Redirect(0, input, false);
    if (ok && !last) ok = Redirect(1, next, false);
    else if (ok && !st.output.empty()) ok = Redirect(1, st.output, st.append);
    if (ok) {
      tail_cut_ = true;
      Execute(st.command);
      tail_cut_ = outer;
    }
    RestoreRedirections(keep);
    if (!ok) break;
    previous = next;
  }
  while (temp_files_.size() > temps) {
    dos_.Delete(temp_files_.back());
    temp_files_.pop_back();
  }
}

}  // namespace shell
