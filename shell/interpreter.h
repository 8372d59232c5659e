// The command interpreter: the prompt, built-in commands, programs found in
// the current directory and along PATH, batch files, redirection and pipes,
// and Ctrl-C.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/core/routines.h"
#include "shell/command_line.h"
#include "shell/dos.h"
#include "shell/environment.h"

namespace shell {

class Interpreter {
 public:
  Interpreter(Dos& dos, uint16_t env_segment, uint16_t psp);

  // Reads and runs commands until EXIT.
  void Run();
  // Runs one command line and the batch files it starts (COMMAND /C).
  void RunCommand(std::string_view line);
  // The INT 23h handler the interpreter installs. Ctrl-C in a program it
  // started ends that program; in the interpreter's own work it cancels the
  // line (in a batch file, after asking).
  pc::Exit OnBreak(pc::Regs& r);

  bool exit_requested() const { return exit_requested_; }
  uint8_t error_level() const { return error_level_; }

  // Virtual time one line of a batch file or of the prompt costs.
  static constexpr double kLineMs = 0.1;
  // How deep batch files may CALL each other.
  static constexpr size_t kMaxBatchDepth = 40;
  // The most of a command's tail a batch file's parameters come from, as a
  // program's tail holds it.
  static constexpr size_t kMaxTail = 126;

 private:
  using Builtin = void (Interpreter::*)(const std::string& tail);
  struct BuiltinInfo {
    Builtin run;
    const char* summary;  // one line for HELP
    const char* usage;    // HELP name, name /?
  };
  static const std::map<std::string, BuiltinInfo>& Builtins();
  static bool IsBuiltin(std::string_view name);

  // ---- Lines and commands (interpreter.cpp) ------------------------------------
  // Runs body; Ctrl-C cancels it (true), after which what it left open is
  // closed and undone.
  bool Cancellable(const std::function<void()>& body);
  [[noreturn]] void CancelLine();
  void CleanUpAfterCancel();
  // A line of the prompt or of a batch file: pipes and redirections, then
  // each command.
  void RunLine(std::string_view line);
  // One command, without redirections. When the line had redirections or
  // pipes taken out (tail_cut_), the blanks that stood before them end the
  // tail: a program does not get them, also when IF or FOR starts it
  // (built-in commands keep their text as typed, ECHO writes it).
  void Execute(std::string_view line);
  // An interrupt point and a little virtual time between lines, so a loop in
  // a batch file can be broken and never holds up the PC.
  void Step();
  void Prompt();
  std::string PromptText(std::string_view spec);
  void Say(std::string_view text) { dos_.Write(text); }
  void SayLine(std::string_view text);
  void BadCommand() { SayLine("Bad command or file name"); }
  // Why a named file could not be read: "Access denied - NAME" when DOS
  // refused it (05h: a link that leads out of its drive, say), else
  // "File not found - NAME".
  void CannotOpen(uint8_t err, std::string_view name);
  std::string CurrentDirectoryText();
  // The full path of a name ("C:\SUB\A.TXT").
  std::string Full(std::string_view name);
  // What names one file: DOS's own resolution of the name where it has one
  // (so "A.TXT" and "a.txtx" or a name with a zero byte inside are one file),
  // the written-out path otherwise.
  std::string FileIdentity(std::string_view name);
  bool DriveValid(uint8_t drive);
  // The program a command name stands for: the name as given, then along PATH;
  // .COM, .EXE and .BAT in that order when no extension was typed.
  std::optional<std::string> FindProgram(const std::string& name);
  bool Exists(std::string_view name);
  void RunProgram(const std::string& path, const std::string& tail);
  void StoreEnvironment();
  // "Press any key to continue . . ." and a key (Ctrl-C checked).
  void Pause();
  int ScreenRows();

  // ---- Redirection and pipes (redirection.cpp) -----------------------------------
  // Points standard handle `std` at a file (or back): false with a message
  // when the file cannot be opened.
  bool Redirect(uint16_t std, const std::string& name, bool append);
  void RestoreRedirections(size_t keep);
  std::optional<std::string> MakeTempFile();

  // ---- Batch files (batch.cpp) -------------------------------------------------
  // Starts a batch file: a line of a batch file that names another one hands
  // over to it (unless CALLed); otherwise it runs to its end before this returns.
  void StartBatch(const std::string& path, std::vector<std::string> params, bool call);
  // %0 to %n of a batch file started as `name` with `tail`: the words of the
  // tail's first kMaxTail characters. Uncut, a line that passes %1 on more
  // than once (CALL X %1%1) doubled the parameters at every level.
  static std::vector<std::string> BatchParams(const std::string& name, std::string_view tail);
  // Runs batch lines while more than `floor` batch files are active.
  void RunBatches(size_t floor);
  // "Terminate batch job (Y/N)?": true for yes.
  bool AskTerminateBatch();
  // The open files a command has; closed after a cancel.
  uint8_t OpenFile(std::string_view name, uint8_t mode, uint16_t& handle);
  uint8_t CreateFile(std::string_view name, uint16_t& handle);
  void CloseFile(uint16_t handle);

  // ---- Built-in commands (builtins*.cpp, help.cpp) ---------------------------------
  void Call(const std::string& tail);
  void Cd(const std::string& tail);
  void Cls(const std::string& tail);
  void Copy(const std::string& tail);
  void Date(const std::string& tail);
  void Del(const std::string& tail);
  void Dir(const std::string& tail);
  void Echo(const std::string& tail);
  void Exit(const std::string& tail);
  void For(const std::string& tail);
  void Goto(const std::string& tail);
  void Help(const std::string& tail);
  void If(const std::string& tail);
  void Md(const std::string& tail);
  void Mem(const std::string& tail);
  void More(const std::string& tail);
  void Path(const std::string& tail);
  void PauseCmd(const std::string& tail);
  void PromptCmd(const std::string& tail);
  void Rd(const std::string& tail);
  void Rem(const std::string& tail);
  void Ren(const std::string& tail);
  void Set(const std::string& tail);
  void Shift(const std::string& tail);
  void Time(const std::string& tail);
  void Type(const std::string& tail);
  void Ver(const std::string& tail);

  // COPY's pieces (copy.cpp).
  struct FileStamp {
    uint16_t time = 0, date = 0;
  };
  uint8_t CopyInto(uint16_t out, const std::string& source, bool ascii, bool& failed, FileStamp* stamp = nullptr);
  // DIR's pieces (dir.cpp).
  struct DirListing;
  void DirOne(DirListing& d, const std::string& directory, const std::string& pattern);
  void DirLine(DirListing& d, std::string_view text);
  // MORE's output of one piece of text, pausing each screenful.
  void MoreText(std::string_view text, int& lines_shown);

  struct Batch {
    std::vector<std::string> lines;
    std::vector<std::string> params;  // %0 first; SHIFT moves the window
    size_t shift = 0;
    size_t next = 0;
    bool echo_before = true;          // ECHO as it was when the batch file started
  };

  Dos& dos_;
  Environment env_;
  uint16_t env_segment_;
  uint16_t psp_;
  bool echo_ = true;
  bool exit_requested_ = false;
  uint8_t error_level_ = 0;
  std::vector<Batch> batches_;  // the batch files running, the innermost last
  bool chain_ok_ = false;       // the command now running is a batch line of its own
  bool tail_cut_ = false;  // the line being run had redirections or pipes taken out
  bool in_for_ = false;
  uint64_t cancel_token_ = 0;   // where Ctrl-C returns to; 0 when nothing can be cancelled

  // What a cancelled line leaves behind.
  struct Saved {
    uint16_t std, copy;
  };
  std::vector<Saved> redirected_;
  std::vector<uint16_t> open_files_;
  std::vector<std::string> temp_files_;
};

}  // namespace shell
