#include "shell/command_line.h"

#include <cctype>

namespace shell {

namespace {
bool Blank(char c) { return c == ' ' || c == '\t'; }
bool EndsWord(char c) { return Blank(c) || c == '/' || c == ';' || c == ',' || c == '=' || c == '+'; }
}  // namespace

std::string Upper(std::string_view s) {
  std::string out(s);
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
      const size_t n = size_t(next - '0');
      if (n < params.size()) out += params[n];
      ++i;
    } else {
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
    if (j > i) out.emplace_back(tail.substr(i, j - i));
    i = j;
  }
  return out;
}

std::optional<IfCondition> ParseIf(std::string_view tail) {
  IfCondition c;
  std::string rest = TrimLeft(tail);
  auto take_word = [&rest]() {
    size_t j = 0;
    while (j < rest.size() && !Blank(rest[j])) ++j;
    std::string w = rest.substr(0, j);
    rest = TrimLeft(std::string_view(rest).substr(j));
    return w;
  };
  std::string word = take_word();
  if (Upper(word) == "NOT") {
    c.negate = true;
    word = take_word();
  }
  const std::string key = Upper(word);
  if (key == "EXIST") {
    c.kind = IfCondition::Kind::Exist;
    c.left = take_word();
    if (c.left.empty()) return std::nullopt;
  } else if (key == "ERRORLEVEL") {
    c.kind = IfCondition::Kind::ErrorLevel;
    const std::string n = take_word();
    if (n.empty()) return std::nullopt;
    for (char ch : n)
      if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
    c.level = std::stoi(n.substr(0, 5));
  } else {
    // string1==string2: the word may hold the whole comparison or be split by blanks.
    std::string expr = word;
    while (expr.find("==") == std::string::npos && !rest.empty()) expr += take_word();
    const size_t eq = expr.find("==");
    if (eq == std::string::npos) return std::nullopt;
    c.kind = IfCondition::Kind::Compare;
    c.left = expr.substr(0, eq);
    c.right = expr.substr(eq + 2);
    if (c.right.empty()) c.right = take_word();
  }
  c.command = rest;
  if (c.command.empty()) return std::nullopt;
  return c;
}

}  // namespace shell
