// Batch files: reading them, running their lines (CALL nests them, a plain
// name hands over), the question Ctrl-C asks, and the open files of
// commands, which a cancelled line closes.
#include "shell/interpreter.h"

namespace shell {

namespace {
constexpr uint8_t kCtrlC = 0x03;
}  // namespace

uint8_t Interpreter::OpenFile(std::string_view name, uint8_t mode, uint16_t& handle) {
  const uint8_t err = dos_.Open(name, mode, handle);
  if (err == 0) open_files_.push_back(handle);
  return err;
}

uint8_t Interpreter::CreateFile(std::string_view name, uint16_t& handle) {
  const uint8_t err = dos_.Create(name, handle);
  if (err == 0) open_files_.push_back(handle);
  return err;
}

void Interpreter::CloseFile(uint16_t handle) {
  std::erase(open_files_, handle);
  dos_.Close(handle);
}

void Interpreter::StartBatch(const std::string& path, std::vector<std::string> params, bool call) {
  uint16_t handle = 0;
  if (!Dos::Ok(OpenFile(path, 0, handle))) {
    SayLine("Batch file missing");
    return;
  }
  std::string text;
  for (;;) {
    std::vector<uint8_t> chunk;
    if (!Dos::Ok(dos_.Read(handle, chunk, 4096)) || chunk.empty()) break;
    text.append(chunk.begin(), chunk.end());
  }
  CloseFile(handle);

  Batch batch;
  batch.lines = SplitBatchLines(text);
  batch.params = std::move(params);
  batch.echo_before = echo_;
  if (!call && chain_ok_ && !batches_.empty()) {
    // A batch line naming another batch file hands over to it for good.
    batch.echo_before = batches_.back().echo_before;
    batches_.back() = std::move(batch);
    return;
  }
  if (batches_.size() >= kMaxBatchDepth) {
    SayLine("Insufficient memory");
    return;
  }
  batches_.push_back(std::move(batch));
  RunBatches(batches_.size() - 1);
}

void Interpreter::RunBatches(size_t floor) {
  while (batches_.size() > floor && !exit_requested_) {
    Batch& b = batches_.back();
    if (b.next >= b.lines.size()) {
      echo_ = b.echo_before;
      batches_.pop_back();
      continue;
    }
    const std::string& raw = b.lines[b.next++];
    std::vector<std::string> params;
    for (size_t i = b.shift; i < b.params.size() && params.size() < 10; ++i) params.push_back(b.params[i]);
    const std::string line = ExpandBatchLine(raw, params, [this](std::string_view n) { return env_.Get(n); });
    Step();
    const std::string shown = TrimLeft(line);
    if (echo_ && !shown.empty() && shown[0] != '@' && shown[0] != ':') {
      Prompt();
      SayLine(shown);
    }
    chain_ok_ = true;
    RunLine(line);
    chain_ok_ = false;
  }
}

bool Interpreter::AskTerminateBatch() {
  for (;;) {
    Say("Terminate batch job (Y/N)? ");
    const uint8_t key = dos_.ReadConsoleKey();
    const char c = char(key >= 'a' && key <= 'z' ? key - 32 : key);
    if (c == 'Y' || c == 'N') {
      SayLine(std::string(1, c));
      return c == 'Y';
    }
    SayLine("");
  }
}

// CALL batch [parameters]: runs a batch file and comes back.
void Interpreter::Call(const std::string& tail) {
  const CommandLine cl = SplitCommand(tail, IsBuiltin);
  if (cl.name.empty()) return;
  const std::optional<std::string> program = IsBuiltin(cl.name) ? std::nullopt : FindProgram(cl.name);
  if (!program || Upper(program->substr(program->size() - 4)) != ".BAT") {
    Execute(tail);
    return;
  }
  StartBatch(*program, BatchParams(cl.name, cl.tail), true);
}

std::vector<std::string> Interpreter::BatchParams(const std::string& name, std::string_view tail) {
  std::vector<std::string> params = {name};
  for (std::string& w : Words(tail.substr(0, kMaxTail))) params.push_back(std::move(w));
  return params;
}

// GOTO label: continue a batch file after the label's line.
void Interpreter::Goto(const std::string& tail) {
  if (batches_.empty()) return;
  Batch& b = batches_.back();
  if (const std::optional<size_t> at = FindLabel(b.lines, tail)) {
    b.next = *at + 1;
    return;
  }
  SayLine("Label not found");
  b.next = b.lines.size();
}

// SHIFT: %1 becomes %0, %2 becomes %1...
void Interpreter::Shift(const std::string&) {
  if (!batches_.empty() && batches_.back().shift < batches_.back().params.size()) ++batches_.back().shift;
}

// PAUSE: wait for a key.
void Interpreter::PauseCmd(const std::string&) { Pause(); }

void Interpreter::Pause() {
  Say("Press any key to continue . . .");
  // Ctrl-C (or Ctrl-Break) is the key that ends the pause: it stops the
  // line at the prompt, and in a batch file asks whether to stop it.
  const uint8_t key = dos_.ReadRawKey();
  if (key == kCtrlC) {
    SayLine("^C");
    if (batches_.empty() || AskTerminateBatch()) CancelLine();
    return;
  }
  if (key == 0) dos_.ReadRawKey();  // the second byte of an extended key
  SayLine("");
}

}  // namespace shell
