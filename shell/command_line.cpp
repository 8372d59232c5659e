/*
 * Turns raw command text into pieces that can be run, with string functions that keep no state
 * between calls and reach built-in names and environment values through callbacks. Batch text is
 * cut into lines and searched for labels, % marks are expanded, and a line is split into pipeline
 * stages or into a command word and its tail. The tails of IF and FOR have parsers of their own,
 * which answer nullopt on bad syntax. ParseFor needs ExpandBatchLine to have turned a batch file's
 * %% into % first. Some results are views into the caller's text, which must outlive them.
 */
#include "shell/command_line.h"

#include <cctype>

namespace shell {

namespace {
bool Blank(char c) { return c == ' ' || c == '\t'; }
// These end a command word without a blank and stay in the tail: "DIR/W" gives DIR and "/W",
// "PATH=C:\DOS" gives PATH and "=C:\DOS".
bool EndsWord(char c) { return Blank(c) || c == '/' || c == ';' || c == ',' || c == '=' || c == '+'; }
}  // namespace

std::string Upper(std::string_view s) {
  std::string out(s);
  // Without the cast a character above 0x7F could reach toupper as a negative number, which is
  // undefined.
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && Blank(s[i])) ++i;
  return std::string(s.substr(i));
}

CommandLine SplitCommand(std::string_view line, const std::function<bool(std::string_view)>& is_builtin) {
  CommandLine out;
  std::string rest = TrimLeft(line);
  if (!rest.empty() && rest[0] == '@') {
    out.echo_off = true;
    rest = TrimLeft(std::string_view(rest).substr(1));
  }
  size_t end = 0;
  while (end < rest.size() && !EndsWord(rest[end])) ++end;
  std::string word = rest.substr(0, end);
  // A built-in name followed directly by a path: "CD..", "CD\DOS", "DIR.".
  for (size_t i = 1; i < word.size(); ++i) {
    // The first dot or backslash decides: "CD\DOS" is cut after CD, while "EDIT.COM" stays whole
    // unless EDIT is a built-in.
    if (word[i] == '.' || word[i] == '\\') {
      if (is_builtin(Upper(word.substr(0, i)))) {
        end = i;
        word.resize(i);
      }
      break;
    }
  }
  out.name = Upper(word);
  out.tail = rest.substr(end);
  return out;
}

// Works in one pass over the line; inserted values go straight to the output and are not expanded
// again.
std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& params,
                            const std::function<std::optional<std::string>(std::string_view)>& getenv) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%' || i + 1 >= line.size()) {
      out.push_back(line[i]);
      continue;
    }
    const char next = line[i + 1];
    if (next == '%') {
      out.push_back('%');
      ++i;
    } else if (next >= '0' && next <= '9') {
      // A digit wins over a name, so "%1" needs no closing % and a parameter past the end of
      // params adds nothing.
      const size_t n = size_t(next - '0');
      if (n < params.size()) out += params[n];
      ++i;
    } else {
      // For "%PATH%" at index 0, close is 5 and the name is the 4 characters from index 1. With no
      // closing % the mark is kept as text.
      const size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) {
        out.push_back('%');
        continue;
      }
      const std::optional<std::string> value = getenv(Upper(line.substr(i + 1, close - i - 1)));
      if (value) out += *value;
      i = close;
    }
  }
  return out;
}

std::vector<std::string> Words(std::string_view tail) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && Blank(tail[i])) ++i;
    size_t j = i;
    while (j < tail.size() && !Blank(tail[j])) ++j;
    // Trailing blanks leave j equal to i, and this test keeps them from adding an empty word.
    if (j > i) out.emplace_back(tail.substr(i, j - i));
    i = j;
  }
  return out;
}

namespace {

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && Blank(s[i])) ++i;
  return s.substr(i);
}

// The next blank-separated word of `rest`, which moves past it and the blanks after it.
std::string_view TakeWord(std::string_view& rest) {
  // An empty result means that no word is left; the parsers below use that to detect missing
  // operands.
  rest = SkipBlanks(rest);
  size_t j = 0;
  while (j < rest.size() && !Blank(rest[j])) ++j;
  const std::string_view w = rest.substr(0, j);
  rest = SkipBlanks(rest.substr(j));
  return w;
}

// b must be upper case already. Comparing the sizes first avoids making an upper-case copy of a
// long word that cannot match.
bool SameWord(std::string_view a, std::string_view b) { return a.size() == b.size() && Upper(a) == b; }

}  // namespace

// The returned command is a view into tail, so the tail must stay alive and unchanged while the
// condition is in use.
std::optional<IfCondition> ParseIf(std::string_view tail) {
  IfCondition c;
  std::string_view rest = tail;
  std::string_view word = TakeWord(rest);
  if (SameWord(word, "NOT")) {
    c.negate = true;
    word = TakeWord(rest);
  }
  if (SameWord(word, "EXIST")) {
    c.kind = IfCondition::Kind::Exist;
    c.left = std::string(TakeWord(rest));
    if (c.left.empty()) return std::nullopt;
  } else if (SameWord(word, "ERRORLEVEL")) {
    c.kind = IfCondition::Kind::ErrorLevel;
    const std::string_view n = TakeWord(rest);
    if (n.empty()) return std::nullopt;
    for (char ch : n)
      if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
    // Five digits at most, so the value stays within 99999 and stoi cannot overflow on a long
    // number.
    c.level = std::stoi(std::string(n.substr(0, 5)));
  } else {
    // string1==string2, with or without blanks around the "==".
    c.kind = IfCondition::Kind::Compare;
    // "a==b" arrives as one word and splits here at index 1. "a ==b" leaves "==b" in rest, which
    // the else branch handles.
    const size_t eq = word.find("==");
    if (eq != std::string_view::npos) {
      c.left = std::string(word.substr(0, eq));
      c.right = std::string(word.substr(eq + 2));
    } else {
      c.left = std::string(word);
      if (rest.substr(0, 2) != "==") return std::nullopt;
      rest = SkipBlanks(rest.substr(2));
    }
    // Covers "a== b" and "a == b", where the right side is a word of its own.
    if (c.right.empty()) c.right = std::string(TakeWord(rest));
  }
  c.command = rest;
  if (c.command.empty()) return std::nullopt;
  return c;
}

std::optional<std::string_view> IfTail(std::string_view command) {
  std::string_view rest = SkipBlanks(command);
  if (!rest.empty() && rest[0] == '@') rest = SkipBlanks(rest.substr(1));
  // The blank after IF is required, so a program named IFX is not taken for a condition.
  if (rest.size() < 3 || !SameWord(rest.substr(0, 2), "IF") || !Blank(rest[2])) return std::nullopt;
  return rest.substr(2);
}

std::optional<ForLoop> ParseFor(std::string_view tail) {
  ForLoop f;
  std::string_view rest = SkipBlanks(tail);
  // A second % here means the line was not expanded first, and it is refused.
  if (rest.size() < 2 || rest[0] != '%' || rest[1] == '%' || Blank(rest[1])) return std::nullopt;
  f.var = rest[1];
  rest = rest.substr(2);
  if (rest.empty() || !Blank(rest[0])) return std::nullopt;
  // TakeWord stops only at blanks, so "IN(A B)" without a blank before the parenthesis fails this
  // test.
  if (!SameWord(TakeWord(rest), "IN")) return std::nullopt;
  if (rest.empty() || rest[0] != '(') return std::nullopt;
  const size_t close = rest.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  // The text between the parentheses: for "(A B)" close is 4, which leaves the 3 characters "A B".
  // An empty set is valid and gives no items.
  const std::string_view set = rest.substr(1, close - 1);
  size_t i = 0;
  while (i < set.size()) {
    auto delimiter = [](char ch) { return Blank(ch) || ch == ',' || ch == ';' || ch == '='; };
    while (i < set.size() && delimiter(set[i])) ++i;
    size_t j = i;
    while (j < set.size() && !delimiter(set[j])) ++j;
    if (j > i) f.items.emplace_back(set.substr(i, j - i));
    i = j;
  }
  rest = rest.substr(close + 1);
  if (!SameWord(TakeWord(rest), "DO") || rest.empty()) return std::nullopt;
  f.command = std::string(rest);
  return f;
}

std::string SubstituteForVar(std::string_view command, char var, std::string_view item) {
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    // The letter must match in case as well, so %X is left alone when the loop variable is x.
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == var) {
      out += item;
      ++i;
    } else {
      out.push_back(command[i]);
    }
  }
  return out;
}

std::optional<std::vector<Stage>> ParsePipeline(std::string_view line) {
  std::vector<Stage> stages(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    // Fetched again on each turn, because emplace_back may move the stages and leave an older
    // reference dangling.
    Stage& st = stages.back();
    if (c == '"') quoted = !quoted;
    // Quote marks stay in the command; one left open protects the rest of the line.
    if (quoted || (c != '|' && c != '<' && c != '>')) {
      st.command.push_back(c);
      ++i;
      continue;
    }
    if (c == '|') {
      if (TrimLeft(st.command).empty()) return std::nullopt;
      stages.emplace_back();
      ++i;
      continue;
    }
    const bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && Blank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !Blank(line[j]) && line[j] != '|' && line[j] != '<' && line[j] != '>') ++j;
    if (j == i) return std::nullopt;
    std::string name(line.substr(i, j - i));
    if (c == '<') {
      st.input = std::move(name);
    } else {
      // A later redirection replaces an earlier one in the same stage, together with its append
      // flag.
      st.output = std::move(name);
      st.append = append;
    }
    i = j;
  }
  // A single stage may be empty, so a blank line or a lone "> name" is accepted; only a pipe needs
  // a command on both sides.
  if (stages.size() > 1 && TrimLeft(stages.back().command).empty()) return std::nullopt;
  return stages;
}

std::vector<std::string> SplitBatchLines(std::string_view text) {
  if (const size_t eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty lines are kept, but a final line feed adds none: "A\r\n\r\nB\r\n" gives "A", "" and "B".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

namespace {
// The label a GOTO names or a ":label" line holds: upper case, first word, eight characters.
std::string LabelKey(std::string_view s) {
  // Dropping one colon gives "GOTO END" and "GOTO :END" the same key; ":LONGLABEL" becomes
  // LONGLABE.
  s = SkipBlanks(s);
  if (!s.empty() && s[0] == ':') s = s.substr(1);
  size_t j = 0;
  while (j < s.size() && j < 8 && !Blank(s[j])) ++j;
  return Upper(s.substr(0, j));
}
}  // namespace

// Searches from the top, so the first of several labels with equal keys wins.
std::optional<size_t> FindLabel(const std::vector<std::string>& lines, std::string_view label) {
  const std::string key = LabelKey(label);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = SkipBlanks(lines[i]);
    if (!line.empty() && line[0] == ':' && LabelKey(line) == key) return i;
  }
  return std::nullopt;
}

}  // namespace shell
