/*
 * Turns the command tail into words, the words after the first into segment values, and the file
 * name into the input, temporary and backup names. The name comes from the first word or, without
 * arguments, from the prompt. Problems are returned to the caller as a message number or an empty
 * optional; nothing is reported here.
 */
#include "reloc/command_line.h"

#include "pc/text/hex_digit.h"

namespace reloc {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::vector<std::string> CommandTailArgs(std::string_view tail) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    const size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    // Trailing blanks leave start at the end of the tail, so no empty argument is added.
    if (i > start) args.emplace_back(tail.substr(start, i - start));
  }
  return args;
}

std::optional<uint16_t> ScanHex(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" counts as a prefix only when a digit follows; otherwise its 0 is the number.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      pc::text::HexDigit(text[i + 2]) >= 0)
    i += 2;
  uint16_t value = 0;
  bool any = false;
  for (; i < text.size() && pc::text::HexDigit(text[i]) >= 0; ++i) {
    // The cast drops the higher digits: "12345" gives 2345h.
    value = uint16_t(value * 16 + pc::text::HexDigit(text[i]));
    any = true;
  }
  if (!any) return std::nullopt;
  // Negation wraps within 16 bits, so "-1" gives FFFFh.
  return negative ? uint16_t(0 - value) : value;
}

Msg ParseSegmentList(const std::vector<std::string>& args, SegmentList& list) {
  list.count = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const auto value = ScanHex(args[i]);
    // Only a word that does not start with a number stops the list: "data" still counts as 00DAh,
    // because its first two letters are hexadecimal digits.
    if (!value) break;
    if (list.count == kMaxListed) return Msg::TooManyListed;
    list.values[list.count++] = *value;
  }
  return Msg::None;
}

std::string PromptForName(pc::dosapi::FileApi& io) {
  io.WriteStdout("\nEnter file name: ");
  std::string word;
  while (auto c = io.ReadKey()) {
    if (IsBlank(char(*c))) {
      if (word.empty()) continue;
      break;
    }
    // Keep one character past the limit so an overlong name is still refused.
    if (word.size() <= kMaxNameLength) word += char(*c);
  }
  return word;
}

std::optional<FileNames> FormNames(std::string_view name, bool host_conventions) {
  using pc::dosapi::AddedExtension;
  if (name.empty()) return std::nullopt;
  FileNames n;
  n.input = std::string(name);
  const size_t file_part = host_conventions ? n.input.find_last_of("/\\") + 1 : 0;  // npos + 1 = 0
  if (n.input.find('.', file_part) == std::string::npos) n.input += AddedExtension(name, ".EXE", host_conventions);
  // "PROG" has become "PROG.EXE" by now, so the stem is "PROG" and the others are "PROG.EX$" and
  // "PROG.BAK".
  const std::string stem = n.input.substr(0, n.input.rfind('.'));
  n.temp = stem + AddedExtension(stem, ".EX$", host_conventions);
  n.backup = stem + AddedExtension(stem, ".BAK", host_conventions);
  if (host_conventions) return n;
  // Each name is measured, since a short extension can grow: 77 characters plus ".C" fit, but with
  // ".EX$" they make 81.
  for (const std::string* s : {&n.input, &n.temp, &n.backup})
    if (s->size() > kMaxNameLength) return std::nullopt;
  return n;
}

}  // namespace reloc
