/*
 * Runs command lines: Run reads them at the prompt, RunCommand takes one from its caller, and
 * Execute decides whether a command is a drive change, a built-in, a batch file or a program. Both
 * entries work inside Cancellable, which records a return point in cancel_token_. On Ctrl-C
 * OnBreak either lets DOS go on, has the started program ended, or jumps to that point through
 * CancelLine. CleanUpAfterCancel then undoes what the line left in the shared lists of
 * redirections, open files, temporary files and batch files.
 */
#include "shell/interpreter.h"

#include "pc/abi/bda.h"
#include "pc/core/memory.h"
#include "shell/paths.h"

namespace shell {

namespace {
constexpr uint8_t kFileNotFound = 0x02, kPathNotFound = 0x03, kNotEnoughMemory = 0x08,
                  kBadFormat = 0x0B;
}  // namespace

Interpreter::Interpreter(Dos& dos, uint16_t env_segment, uint16_t psp)
    : dos_(dos), env_segment_(env_segment), psp_(psp) {
  env_.Load(dos_.machine().mem(), env_segment_);
}

bool Interpreter::IsBuiltin(std::string_view name) { return Builtins().contains(std::string(name)); }

void Interpreter::SayLine(std::string_view text) {
  Say(text);
  Say("\r\n");
}

void Interpreter::CannotOpen(uint8_t err, std::string_view name) {
  SayLine((err == kAccessDenied ? "Access denied - " : "File not found - ") + std::string(name));
}

std::string Interpreter::CurrentDirectoryText() {
  std::string dir;
  const uint8_t drive = dos_.CurrentDrive();
  dos_.GetCwd(0, dir);
  // Drive 2 with directory "DOS" gives "C:\DOS"; the root directory, an empty string, gives "C:\".
  return std::string(1, char('A' + drive)) + ":\\" + dir;
}

std::string Interpreter::Full(std::string_view name) {
  const uint8_t drive = DriveOf(name).value_or(dos_.CurrentDrive());
  std::string cwd;
  // GetCwd keeps 0 for the default drive, so C:, which is 2 here, is passed as 3.
  dos_.GetCwd(uint8_t(drive + 1), cwd);
  return FullPath(name, drive, cwd);
}

std::string Interpreter::FileIdentity(std::string_view name) {
  std::string full;
  if (Dos::Ok(dos_.TrueName(name, full))) return full;
  return Full(name);
}

bool Interpreter::DriveValid(uint8_t drive) { return dos_.FreeBytes(uint8_t(drive + 1)).has_value(); }

int Interpreter::ScreenRows() {
  const pc::Memory& mem = dos_.machine().mem();
  // The BIOS data area holds the last row's number: 49 means 50 rows. A value below 24, such as 0,
  // counts as 25 rows.
  const int rows = mem.Read8(pc::bda::At(pc::bda::kRowsMinus1)) + 1;
  return rows < 25 ? 25 : rows;
}

void Interpreter::Prompt() { Say(PromptText(env_.Get("PROMPT").value_or("$P$G"))); }

void Interpreter::StoreEnvironment() {
  if (!env_.Store(dos_.machine().mem(), env_segment_)) SayLine("Out of environment space");
}

bool Interpreter::Exists(std::string_view name) {
  uint16_t attr = 0;
  return Dos::Ok(dos_.GetAttributes(name, attr)) && !(attr & (kAttrDirectory | kAttrVolume));
}

std::optional<std::string> Interpreter::FindProgram(const std::string& name) {
  return FindCommandFile(name, env_.Get("PATH").value_or(""),
                         [this](const std::string& file) { return Exists(file); });
}

void Interpreter::RunProgram(const std::string& path, const std::string& tail) {
  // Environment segment 0 lets the program inherit a copy of the interpreter's environment.
  const uint8_t err = dos_.Exec(path, tail, 0);
  if (err == 0) {
    bool by_break = false;
    error_level_ = dos_.ExitCode(&by_break);
    // The program is already gone here; the question is only whether the batch file goes on.
    // CancelLine does not return.
    if (by_break && !batches_.empty() && AskTerminateBatch()) CancelLine();
    return;
  }
  if (err == kNotEnoughMemory) {
    SayLine("Program too big to fit in memory");
  } else if (err == kBadFormat) {
    // x86 code (or a damaged image): this PC runs only native programs.
    SayLine("Cannot run " + Upper(BaseName(path)) + ": this PC runs only the programs of this system");
    error_level_ = 1;
  } else if (err == kFileNotFound || err == kPathNotFound) {
    BadCommand();
  } else {
    SayLine("EXEC failure");
  }
}

void Interpreter::Step() {
  // Running a line is the interpreter's own work, as instructions are for
  // x86 code: the keyboard check that follows is no idle polling loop, and
  // is answered at once.
  dos_.machine().NoteWork();
  // A waiting Ctrl-C can leave through OnBreak and CancelLine here, so what follows in the caller
  // may not run.
  dos_.CheckBreak();
  dos_.machine().SleepMs(kLineMs);
}

void Interpreter::Execute(std::string_view raw) {
  const CommandLine cl = SplitCommand(raw, IsBuiltin);
  if (cl.name.empty() || cl.name[0] == ':') return;
  if (cl.name.size() == 2 && cl.name[1] == ':' && TrimLeft(cl.tail).empty()) {
    // "C:" gives 2. A character below 'A' wraps to a high number ('1' gives 240), which the check
    // after SetDrive reports as invalid.
    const uint8_t drive = uint8_t(cl.name[0] - 'A');
    dos_.SetDrive(drive);
    if (dos_.CurrentDrive() != drive) SayLine("Invalid drive specification");
    return;
  }
  const auto& builtins = Builtins();
  // Built-ins are looked up before files, so a program with the same name does not hide one.
  if (auto it = builtins.find(cl.name); it != builtins.end()) {
    const std::vector<std::string> w = Words(cl.tail);
    if (!w.empty() && w[0] == "/?") {
      Help(cl.name);
      return;
    }
    (this->*(it->second.run))(cl.tail);
    return;
  }
  const std::optional<std::string> program = FindProgram(cl.name);
  if (!program) {
    BadCommand();
    return;
  }
  if (ExtensionOf(*program) == ".BAT") {
    StartBatch(*program, BatchParams(cl.name, cl.tail), false);
    return;
  }
  std::string tail = cl.tail;
  // For a tail of blanks only, find_last_not_of returns npos, and npos + 1 is 0, so the whole tail
  // goes.
  if (tail_cut_) tail.erase(tail.find_last_not_of(" \t") + 1);
  RunProgram(*program, tail);
}

// ---- Ctrl-C ---------------------------------------------------------------------

bool Interpreter::Cancellable(const std::function<void()>& body) {
  // Kept so that a nested call gives the outer return point back when it ends; outside the
  // outermost call the token is 0.
  const uint64_t outer = cancel_token_;
  const bool cancelled = dos_.machine().RunResumable([&](uint64_t token) {
    cancel_token_ = token;
    body();
  });
  // Put back before the clean-up, so a Ctrl-C during it does not aim at the point just left.
  cancel_token_ = outer;
  if (cancelled) CleanUpAfterCancel();
  return cancelled;
}

void Interpreter::CancelLine() { dos_.machine().ResumeTo(cancel_token_); }

void Interpreter::CleanUpAfterCancel() {
  // Redirections and open files go first, so that no temporary file is deleted while a handle
  // still has it open.
  RestoreRedirections(0);
  for (uint16_t h : open_files_) dos_.Close(h);
  open_files_.clear();
  for (const std::string& t : temp_files_) dos_.Delete(t);
  temp_files_.clear();
  // The outermost batch file holds the ECHO state from before any of them ran, so it is read
  // before the list is cleared.
  if (!batches_.empty()) echo_ = batches_.front().echo_before;
  batches_.clear();
  in_for_ = false;
  chain_ok_ = false;
}

pc::Exit Interpreter::OnBreak(pc::Regs& r) {
  if (dos_.CurrentPsp() != psp_) {
    // DOS looks at carry after a far return that leaves the flags in place: set ends the program,
    // clear continues it.
    r.set_cf(true);  // a program the interpreter started: DOS ends it
    return pc::Exit::Retf2();
  }
  // With no return point there is nothing to cancel, so the batch question is not asked either.
  if (cancel_token_ == 0 || (!batches_.empty() && !AskTerminateBatch())) {
    r.set_cf(false);  // go on where Ctrl-C was seen
    return pc::Exit::Retf2();
  }
  CancelLine();
}

// ---- The prompt -------------------------------------------------------------------

void Interpreter::RunCommand(std::string_view line) {
  Cancellable([&] { RunLine(line); });
}

void Interpreter::Run() {
  while (!exit_requested_) {
    // Each prompt has its own return point: Ctrl-C while typing or running drops that line, and
    // the loop shows a new prompt.
    Cancellable([&] {
      if (echo_) {
        SayLine("");
        Prompt();
      }
      const std::string line = dos_.ReadLine();
      // Enter leaves the cursor on the typed line, so output has to start on a new one.
      SayLine("");
      Step();
      // A line typed at the prompt is no batch line, so a batch file it names runs to its end
      // instead of taking over from another.
      chain_ok_ = false;
      RunLine(line);
    });
  }
}

}  // namespace shell
