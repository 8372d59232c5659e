// The command interpreter's parsers on arbitrary text: line splitting, %
// expansion, IF chains, FOR, pipelines and redirections, batch lines and
// labels, and path text. Each must hold its own promises on any input.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"
#include "shell/paths.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsBuiltin(std::string_view name) { return name == "CD" || name == "DIR" || name == "ECHO" || name == "IF"; }

void Line(std::string_view line, const std::vector<std::string>& params) {
  const shell::CommandLine cl = shell::SplitCommand(line, IsBuiltin);
  Check(cl.name == shell::Upper(cl.name));
  Check(cl.name.size() + cl.tail.size() <= line.size());

  const std::string expanded = shell::ExpandBatchLine(line, params, [](std::string_view name) {
    return name.size() % 2 ? std::optional<std::string>("v") : std::nullopt;
  });
  Check(expanded.size() <= line.size() * 4 + 1);  // each % item gives at most a parameter of 4

  // A chain of IFs: every link moves forward in the line.
  std::string_view rest = line;
  while (const std::optional<shell::IfCondition> c = shell::ParseIf(rest)) {
    Check(!c->command.empty());
    Check(c->command.data() >= rest.data() && c->command.data() + c->command.size() <= rest.data() + rest.size());
    const std::optional<std::string_view> inner = shell::IfTail(c->command);
    if (!inner) break;
    Check(inner->size() < rest.size());
    rest = *inner;
  }

  if (const std::optional<shell::ForLoop> f = shell::ParseFor(line)) {
    Check(f->var != '%' && !f->command.empty());
    for (const std::string& item : f->items) {
      Check(!item.empty() && item.size() <= line.size());
      shell::SubstituteForVar(f->command, f->var, item);
    }
  }

  if (const std::optional<std::vector<shell::Stage>> stages = shell::ParsePipeline(line)) {
    Check(!stages->empty());
    size_t total = 0;
    for (const shell::Stage& st : *stages) total += st.command.size() + st.input.size() + st.output.size();
    Check(total <= line.size());
    if (stages->size() > 1)
      for (const shell::Stage& st : *stages) Check(!shell::TrimLeft(st.command).empty());
  }

  const std::string full = shell::FullPath(line.substr(0, 80), 2, "SUB\\DIR");
  Check(full.size() >= 3 && full[1] == ':' && full[2] == '\\');
  Check(full.find("\\..\\") == std::string::npos && full.find("\\.\\") == std::string::npos);
  shell::MapWildcards(line.substr(0, 12), line.substr(line.size() / 2, 12));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> params = {"RUN.BAT", "a", "bb", "", "cccc"};
  const std::vector<std::string> lines = shell::SplitBatchLines(text);
  for (const std::string& l : lines) {
    Check(l.find('\n') == std::string::npos && l.find('\x1A') == std::string::npos);
    Line(l, params);
  }
  // Every label line is found, at its own index or at an earlier line with the same label.
  for (size_t i = 0; i < lines.size() && i < 64; ++i) {
    const std::string l = shell::TrimLeft(lines[i]);
    if (l.empty() || l[0] != ':') continue;
    const std::optional<size_t> at = shell::FindLabel(lines, l);
    Check(at && *at <= i);
  }
  return 0;
}
