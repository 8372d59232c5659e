// Exec mode: the program named on the command line runs as a child with the
// pop-ups active, found as the command interpreter finds it (as given, then
// along PATH; .COM, .EXE and .BAT when no extension is typed); a batch file
// runs through COMSPEC with /C. RIREV ends with the child.
#include "shell/dos.h"
#include "shell/paths.h"
#include "viewer/rirev_program.h"

namespace viewer {

// NAME=value of the program's environment, or "".
std::string RirevProgram::EnvironmentValue(const std::string& name) {
  return ctx_->Environment(name).value_or("");
}

std::string RirevProgram::FindChild(shell::Dos& dos, const std::string& name) {
  const auto exists = [&](const std::string& path) {
    uint16_t attr = 0;
    return dos.GetAttributes(path, attr) == 0 && !(attr & (shell::kAttrDirectory | shell::kAttrVolume));
  };
  return shell::FindCommandFile(name, EnvironmentValue("PATH"), exists).value_or("");
}

void RirevProgram::RunChild() {
  pc::dos::ProgramContext& ctx = *ctx_;
  const uint16_t keep = uint16_t(manager_->ParagraphsToKeep() + ExtraParagraphs() + 1);
  const std::optional<pc::FarPtr> buffer = ctx.HeapAlloc(shell::Dos::kBufferBytes);
  if (!buffer) Fatal("Insufficient memory", 1);
  // The heap keeps its room for the help window; the child gets the rest.
  pc::Regs shrink = resident::Scratch(ctx.machine);
  shrink.ax = 0x4A00;
  shrink.es = ctx.psp;
  shrink.bx = uint16_t(keep + (shell::Dos::kBufferBytes + 15) / 16);
  ctx.machine.Int(0x21, shrink);
  if (!shrink.cf()) ctx.heap_end = pc::FarPtr{uint16_t(ctx.psp + shrink.bx), 0};
  shell::Dos dos(ctx, *buffer);

  const std::string& line = settings_.exec_line;
  const size_t name_end = line.find_first_of(" \t/");
  const std::string name = line.substr(0, name_end);
  const std::string tail = name_end == std::string::npos ? "" : line.substr(name_end);
  std::string program = FindChild(dos, name);
  std::string child_tail = tail;
  uint8_t error = 2;  // file not found
  if (!program.empty()) {
    if (shell::ExtensionOf(program) == ".BAT") {
      std::string comspec = EnvironmentValue("COMSPEC");
      if (comspec.empty()) comspec = "C:\\COMMAND.COM";
      child_tail = " /C " + program + tail;
      program = comspec;
    }
    manager_->popups.EnablePopups();
    error = dos.Exec(program, child_tail, 0);
    manager_->popups.DisablePopups();
  }
  if (error != 0) Fatal("Unable to execute program. DOS error " + std::to_string(error), error);
  runtime_->Exit(0);
}

}  // namespace viewer
