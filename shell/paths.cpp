/*
 * Takes DOS path text apart and puts it together again, working on strings alone: no function
 * keeps state or asks DOS anything. The last backslash or colon marks where the directory part
 * ends, and extension, directory and base name are cut there. Command lookup learns what exists
 * from the caller's callback, and destination names are built from a source name and a pattern,
 * part by part.
 */
#include "shell/paths.h"

#include <cstdint>
#include <vector>

#include "pc/program/program.h"
#include "shell/command_line.h"

namespace shell {

std::string ExtensionOf(std::string_view path) {
  const size_t part = path.find_last_of("\\:");
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a directory: "C:\A.B\PROG" has no extension.
  if (dot == std::string_view::npos || (part != std::string_view::npos && dot < part)) return "";
  return Upper(path.substr(dot));
}

std::optional<std::string> FindCommandFile(std::string_view name, std::string_view search_path,
                                           const std::function<bool(const std::string&)>& exists) {
  const std::string ext = ExtensionOf(name);
  if (!ext.empty() && ext != ".COM" && ext != ".EXE" && ext != ".BAT") return std::nullopt;
  // The prefix is joined to the name as it stands, so each search directory must already end in
  // its separator.
  const auto in_dir = [&](const std::string& prefix) -> std::optional<std::string> {
    const std::string base = prefix + std::string(name);
    if (!ext.empty()) return exists(base) ? std::optional(base) : std::nullopt;
    for (const char* e : {".COM", ".EXE", ".BAT"})
      if (exists(base + e)) return base + e;
    return std::nullopt;
  };
  if (auto here = in_dir("")) return here;
  // A name with a drive or directory says where to look, so PATH is not tried for it.
  if (name.find_first_of("\\:") != std::string_view::npos) return std::nullopt;
  for (const std::string& dir : pc::dos::SearchDirectories(search_path))
    if (auto found = in_dir(dir)) return found;
  return std::nullopt;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string DirectoryOf(std::string_view path) {
  // BaseName cuts at the same place, so the two results joined give the path back: "C:A.TXT"
  // splits into "C:" and "A.TXT".
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? "" : std::string(path.substr(0, cut + 1));
}

std::string BaseName(std::string_view path) {
  const size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool MatchesEveryName(std::string_view path) {
  const std::string name = BaseName(path);
  const size_t dot = name.find('.');
  // Each part as DOS fills it in: '*' stands for '?' up to the part's end.
  auto all_wild = [](std::string_view part, size_t width) {
    for (size_t i = 0; i < width; ++i) {
      if (i >= part.size()) return false;
      if (part[i] == '*') return true;
      if (part[i] != '?') return false;
    }
    return true;
  };
  if (dot == std::string::npos) return false;
  return all_wild(std::string_view(name).substr(0, dot), 8) && all_wild(std::string_view(name).substr(dot + 1), 3);
}

std::optional<uint8_t> DriveOf(std::string_view path) {
  // The length test must come first, as it guards path[1].
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  const char letter = Upper(path.substr(0, 1))[0];
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return uint8_t(letter - 'A');
}

// When the path names a drive, it replaces `drive`, so `cwd` must be that drive's directory.
// "C:..\A.TXT" with cwd "SUB\X" gives "C:\SUB\A.TXT".
std::string FullPath(std::string_view path, uint8_t drive, std::string_view cwd) {
  if (const std::optional<uint8_t> d = DriveOf(path)) {
    drive = *d;
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  auto add = [&parts](std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\\', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(Upper(part));
      }
      start = end + 1;
    }
  };
  // The current directory goes in first, so that a ".." in the path can remove its parts.
  if (path.empty() || path[0] != '\\') add(cwd);
  add(path);
  std::string out = std::string(1, char('A' + drive)) + ":";
  // Only the root ends in a backslash.
  if (parts.empty()) return out + "\\";
  for (const std::string& p : parts) out += "\\" + p;
  return out;
}

namespace {
// One part (name or extension) of a destination made from a pattern part.
std::string MapPart(std::string_view source, std::string_view pattern) {
  std::string out;
  // i counts places in the pattern and the source alike: "REPORT" with "X*" gives "XEPORT". A '?'
  // past the source's end adds nothing, and whatever follows '*' is ignored.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < source.size()) out += source[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The results are views into `name`, which must outlive them.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}
}  // namespace

std::string MapWildcards(std::string_view source_name, std::string_view pattern) {
  const auto [src_name, src_ext] = SplitName(source_name);
  const auto [pat_name, pat_ext] = SplitName(pattern);
  std::string out = MapPart(src_name, pat_name);
  const bool pattern_has_ext = pattern.find('.') != std::string_view::npos;
  const std::string ext = pattern_has_ext ? MapPart(src_ext, pat_ext) : "";
  // An empty extension gets no dot: "README" to "*.*" stays "README", and "A.TXT" to "B" gives
  // "B".
  if (!ext.empty()) out += "." + ext;
  return out;
}

}  // namespace shell
