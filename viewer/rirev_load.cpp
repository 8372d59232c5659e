// The load-file command (F3 in the help window): the " New Help Database "
// box on screen rows 12-14 asks for a name; a file found in the current
// directory or along the PATH replaces the open help file, and when it
// cannot be opened the previous file is opened again.
#include <algorithm>

#include "pc/program/program.h"
#include "viewer/rirev_program.h"

namespace viewer {

namespace {

constexpr uint8_t kBoxTop = 12, kBoxBottom = 14, kBoxRow = 13;
constexpr uint8_t kMaxLoadName = 64;

std::string Trim(std::string s) {
  const size_t from = s.find_first_not_of(' ');
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

}  // namespace

bool RirevProgram::FileExists(const std::string& path) {
  if (path.size() > 127) return false;
  pc::Machine& m = ctx_->machine;
  m.mem().WriteAsciiz(text_, path);
  pc::Regs q = resident::Scratch(m);
  q.ax = 0x4300;
  q.ds = text_.segment;
  q.dx = text_.offset;
  m.Int(0x21, q);
  return !q.cf() && !(q.cx & 0x18);  // neither a directory nor a volume label
}

// The name as given, else in each directory of the PATH when it has none.
bool RirevProgram::FoundOnPath(const std::string& name) {
  if (FileExists(name)) return true;
  if (name.find_first_of("\\:") != std::string::npos) return false;
  for (const std::string& dir : pc::dos::SearchDirectories(EnvironmentValue("PATH")))
    if (FileExists(dir + name)) return true;
  return false;
}

bool RirevProgram::OpenInWindow(const std::string& name, uint8_t& result) {
  result = help_->OpenHelp(name, left_, top_, settings_.help_height, 1, ChooseColors(), true, hw_);
  if (result != OpenOk) return false;
  ChooseIndexColumns();
  return true;
}

void RirevProgram::LoadHelpFile() {
  screen::Screen& s = *screen_;
  help_->HideHelp(*hw_);
  const uint8_t right = uint8_t(std::min<uint16_t>(80, s.state.Columns));
  s.SaveRect(1, kBoxTop, right, kBoxBottom, false, dialog_);
  const screen::VideoAttr frame = hw_->Colors[ColorFrame], text = hw_->Colors[ColorText];
  s.DrawFrame(1, kBoxTop, right, kBoxBottom, frame, hw_->Colors[ColorTitle], " New Help Database ");
  const auto say = [&](const std::string& line) {
    s.WriteAt(std::string(size_t(right - 2), ' '), kBoxRow, 2, text);
    s.WriteAt(line, kBoxRow, 3, text);
  };
  say("");
  bool escaped = false;
  std::string name;
  editor_->EditText("Enter name: ", kBoxRow, 3, kMaxLoadName, text, text, text, escaped, name);
  name = escaped ? "" : Trim(name);
  if (!name.empty()) {
    name = CompleteHelpName(name);
    if (!FoundOnPath(name)) {
      say(name + " not found");
      s.ReadKeyCode();
    } else {
      const std::string previous = settings_.help_file;
      help_->CloseHelp(hw_);
      uint8_t result = 0;
      if (OpenInWindow(name, result)) {
        settings_.help_file = name;
      } else {
        say("Error " + std::to_string(result) + " loading " + name);
        s.ReadKeyCode();
        OpenInWindow(previous, result);
      }
    }
  }
  s.RestoreRect(1, kBoxTop, right, kBoxBottom, false, dialog_);
}

}  // namespace viewer
