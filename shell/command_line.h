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
  std::string left, right;  // name for Exist; the number for ErrorLevel
  int level = 0;
  std::string command;      // what runs when the condition holds
};
std::optional<IfCondition> ParseIf(std::string_view tail);

}  // namespace shell
