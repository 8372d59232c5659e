// The command interpreter: the prompt, built-in commands, programs found in
// the current directory and along PATH, and batch files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"
#include "shell/dos.h"
#include "shell/environment.h"

namespace shell {

class Interpreter {
 public:
  Interpreter(Dos& dos, uint16_t env_segment, uint16_t psp);

  // Reads and runs commands until EXIT.
  void Run();
  // Runs one command line (a typed line or a line of a batch file).
  void Execute(std::string_view line);
  // Runs a batch file with its parameters (%0 = its name as typed).
  void RunBatch(const std::string& path, std::vector<std::string> params);

  bool exit_requested() const { return exit_requested_; }
  uint8_t error_level() const { return error_level_; }

 private:
  using Builtin = void (Interpreter::*)(const std::string& tail);
  static const std::map<std::string, Builtin>& Builtins();
  static bool IsBuiltin(std::string_view name);

  void Prompt();
  void Say(std::string_view text) { dos_.Write(text); }
  void SayLine(std::string_view text);
  void BadCommand() { SayLine("Bad command or file name"); }
  std::string CurrentDirectoryText();
  // The program a command name stands for: the name as given, then along PATH;
  // .COM, .EXE and .BAT in that order when no extension was typed.
  std::optional<std::string> FindProgram(const std::string& name);
  bool Exists(std::string_view name);
  void RunProgram(const std::string& path, const std::string& tail);
  void StoreEnvironment();
  bool Pause();

  // Built-in commands.
  void Cd(const std::string& tail);
  void Cls(const std::string& tail);
  void Copy(const std::string& tail);
  void Del(const std::string& tail);
  void Dir(const std::string& tail);
  void Echo(const std::string& tail);
  void Exit(const std::string& tail);
  void Goto(const std::string& tail);
  void If(const std::string& tail);
  void Md(const std::string& tail);
  void Mem(const std::string& tail);
  void Path(const std::string& tail);
  void PauseCmd(const std::string& tail);
  void Rd(const std::string& tail);
  void Rem(const std::string& tail);
  void Ren(const std::string& tail);
  void Set(const std::string& tail);
  void Type(const std::string& tail);
  void Ver(const std::string& tail);

  struct Batch {
    std::vector<std::string> lines;
    std::vector<std::string> params;
    size_t next = 0;
  };

  Dos& dos_;
  Environment env_;
  uint16_t env_segment_;
  uint16_t psp_;
  bool echo_ = true;
  bool exit_requested_ = false;
  uint8_t error_level_ = 0;
  Batch* batch_ = nullptr;  // the batch file running, if any
};

}  // namespace shell
