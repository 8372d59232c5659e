#include "shell/interpreter.h"

#include "pc/core/memory.h"

namespace shell {

namespace {
constexpr uint8_t kFileNotFound = 0x02, kPathNotFound = 0x03, kNotEnoughMemory = 0x08,
                  kBadFormat = 0x0B;

bool HasPath(std::string_view name) {
  return name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos;
}

std::string Extension(std::string_view name) {
  const size_t slash = name.find_last_of("\\:");
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return Upper(name.substr(dot));
}
}  // namespace

Interpreter::Interpreter(Dos& dos, uint16_t env_segment, uint16_t psp)
    : dos_(dos), env_segment_(env_segment), psp_(psp) {
  env_.Load(dos_.machine().mem(), env_segment_);
}

bool Interpreter::IsBuiltin(std::string_view name) {
  return Builtins().contains(std::string(name));
}

void Interpreter::SayLine(std::string_view text) {
  Say(text);
  Say("\r\n");
}

std::string Interpreter::CurrentDirectoryText() {
  std::string dir;
  const uint8_t drive = dos_.CurrentDrive();
  dos_.GetCwd(0, dir);
  return std::string(1, char('A' + drive)) + ":\\" + dir;
}

void Interpreter::Prompt() { Say(CurrentDirectoryText() + ">"); }

void Interpreter::StoreEnvironment() {
  if (!env_.Store(dos_.machine().mem(), env_segment_)) SayLine("Out of environment space");
}

bool Interpreter::Exists(std::string_view name) {
  uint16_t attr = 0;
  return Dos::Ok(dos_.GetAttributes(name, attr)) && !(attr & (kAttrDirectory | kAttrVolume));
}

std::optional<std::string> Interpreter::FindProgram(const std::string& name) {
  const std::string ext = Extension(name);
  if (!ext.empty() && ext != ".COM" && ext != ".EXE" && ext != ".BAT") return std::nullopt;
  auto in_dir = [&](const std::string& prefix) -> std::optional<std::string> {
    if (!ext.empty()) {
      if (Exists(prefix + name)) return prefix + name;
      return std::nullopt;
    }
    for (const char* e : {".COM", ".EXE", ".BAT"})
      if (Exists(prefix + name + e)) return prefix + name + e;
    return std::nullopt;
  };
  if (auto here = in_dir("")) return here;
  if (HasPath(name)) return std::nullopt;
  const std::string path = env_.Get("PATH").value_or("");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      if (dir.back() != '\\' && dir.back() != ':') dir += '\\';
      if (auto found = in_dir(dir)) return found;
    }
    start = end + 1;
  }
  return std::nullopt;
}

void Interpreter::RunProgram(const std::string& path, const std::string& tail) {
  const uint8_t err = dos_.Exec(path, tail, 0);
  if (err == 0) {
    error_level_ = dos_.ExitCode();
    return;
  }
  if (err == kNotEnoughMemory) {
    SayLine("Program too big to fit in memory");
  } else if (err == kBadFormat) {
    // x86 code (or a damaged image): this PC runs only native programs.
    const size_t cut = path.find_last_of("\\:");
    SayLine("Cannot run " + Upper(cut == std::string::npos ? path : path.substr(cut + 1)) +
            ": this PC runs only the programs of this system");
    error_level_ = 1;
  } else if (err == kFileNotFound || err == kPathNotFound) {
    BadCommand();
  } else {
    SayLine("EXEC failure");
  }
}

void Interpreter::Execute(std::string_view raw) {
  const CommandLine cl = SplitCommand(raw, IsBuiltin);
  if (batch_ && echo_ && !cl.echo_off && !cl.name.empty()) {
    Prompt();
    SayLine(TrimLeft(raw));
  }
  if (cl.name.empty() || cl.name[0] == ':') return;
  if (cl.name.size() == 2 && cl.name[1] == ':' && TrimLeft(cl.tail).empty()) {
    const uint8_t drive = uint8_t(cl.name[0] - 'A');
    dos_.SetDrive(drive);
    if (dos_.CurrentDrive() != drive) SayLine("Invalid drive");
    return;
  }
  const auto& builtins = Builtins();
  if (auto it = builtins.find(cl.name); it != builtins.end()) {
    (this->*(it->second))(cl.tail);
    return;
  }
  const std::optional<std::string> program = FindProgram(cl.name);
  if (!program) {
    BadCommand();
    return;
  }
  if (Extension(*program) == ".BAT") {
    std::vector<std::string> params = {cl.name};
    for (std::string& w : Words(cl.tail)) params.push_back(std::move(w));
    RunBatch(*program, std::move(params));
    return;
  }
  RunProgram(*program, cl.tail);
}

void Interpreter::RunBatch(const std::string& path, std::vector<std::string> params) {
  uint16_t handle = 0;
  if (!Dos::Ok(dos_.Open(path, 0, handle))) {
    SayLine("Batch file missing");
    return;
  }
  std::string text;
  for (;;) {
    std::vector<uint8_t> chunk;
    if (!Dos::Ok(dos_.Read(handle, chunk, 4096)) || chunk.empty()) break;
    text.append(chunk.begin(), chunk.end());
  }
  dos_.Close(handle);
  if (const size_t eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);

  Batch batch;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    batch.lines.push_back(std::move(line));
    start = end + 1;
  }
  while (params.size() < 10) params.emplace_back();
  batch.params = std::move(params);

  if (batch_) {  // one batch file started from another replaces it
    *batch_ = std::move(batch);
    return;
  }
  batch_ = &batch;
  while (batch.next < batch.lines.size() && !exit_requested_) {
    const std::string line = batch.lines[batch.next++];
    Execute(ExpandBatchLine(line, batch.params, [this](std::string_view n) { return env_.Get(n); }));
  }
  batch_ = nullptr;
}

void Interpreter::Run() {
  while (!exit_requested_) {
    if (echo_) {
      SayLine("");
      Prompt();
    }
    const std::string line = dos_.ReadLine();
    SayLine("");
    Execute(line);
  }
}

}  // namespace shell
