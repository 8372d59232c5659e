// Parsing of command lines as the command interpreter reads them: the
// command word and its tail, batch-file parameters and environment
// variables, and the IF conditions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct CommandLine {
  bool echo_off = false;  // the line began with '@'
  std::string name;       // the command word, upper case
  std::string tail;       // everything after it, as typed (leading blanks kept)
};

// Splits a line into its command word and tail. The word ends at a blank or
// at a switch character; for built-in commands it also ends where a path
// begins, so "CD.." and "DIR\\DOS" work as on DOS.
CommandLine SplitCommand(std::string_view line, const std::function<bool(std::string_view)>& is_builtin);

// Replaces %0-%9 with the batch parameters, %% with %, and %NAME% with the
// environment variable's value (empty when unset).
std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& params,
                            const std::function<std::optional<std::string>(std::string_view)>& getenv);

// The blank-separated words of a command tail.
std::vector<std::string> Words(std::string_view tail);

std::string Upper(std::string_view s);
std::string TrimLeft(std::string_view s);

// IF [NOT] EXIST name command | IF [NOT] ERRORLEVEL n command | IF [NOT] a==b command
struct IfCondition {
  enum class Kind { Exist, ErrorLevel, Compare } kind = Kind::Compare;
  bool negate = false;
  std::string left, right;   // name for Exist; the number for ErrorLevel
  int level = 0;
  std::string_view command;  // what runs when the condition holds: a view into the tail
};
// Parses one condition; it takes time in the length of the condition only,
// so a chain of nested IFs is parsed one link at a time.
std::optional<IfCondition> ParseIf(std::string_view tail);
// The tail of a command whose word is IF ("if a==b ..." gives " a==b ..."),
// or nothing: how a chain of nested IFs is followed without recursion.
std::optional<std::string_view> IfTail(std::string_view command);

// FOR %x IN (set) DO command (the tail after FOR; a batch file's %%x has
// become %x by then).
struct ForLoop {
  char var = 0;
  std::vector<std::string> items;  // the words of the set
  std::string command;
};
std::optional<ForLoop> ParseFor(std::string_view tail);
// The command with every %x replaced by the item.
std::string SubstituteForVar(std::string_view command, char var, std::string_view item);

// One command of a pipeline with its redirections taken out of it.
struct Stage {
  std::string command;
  std::string input;   // < name
  std::string output;  // > name or >> name
  bool append = false;
};
// Splits a line at '|' and takes out <, > and >> with their names (text
// inside double quotes is left alone). Nothing for a syntax error: an empty
// command between pipes, or a redirection without a name.
std::optional<std::vector<Stage>> ParsePipeline(std::string_view line);

// The lines of a batch file: up to an end-of-file mark (Ctrl-Z), split at
// line feeds, a carriage return before one dropped.
std::vector<std::string> SplitBatchLines(std::string_view text);
// The index of the line that holds label (":LABEL", case ignored, the first
// eight characters significant), or nothing.
std::optional<size_t> FindLabel(const std::vector<std::string>& lines, std::string_view label);

}  // namespace shell
