// DOS path text as the interpreter handles it: full paths for messages and
// for comparing two names, the parts of a name, and destination names made
// from wildcard patterns. Pure functions; DOS itself says what exists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

bool HasWildcards(std::string_view s);
// The directory part of a path with its trailing separator ("" for none).
std::string DirectoryOf(std::string_view path);
// The last component of a path.
std::string BaseName(std::string_view path);
// The drive a path names (0 = A:), or nothing when it names none.
std::optional<uint8_t> DriveOf(std::string_view path);

// The extension of a path's last component with its dot, upper case ("" for
// none).
std::string ExtensionOf(std::string_view path);

// The file a command name runs, as the interpreter finds it: a name with
// the extension .COM, .EXE or .BAT as it is, one without as NAME.COM, .EXE
// or .BAT in that order (another extension runs nothing); in the current
// directory first, then, for a name without drive or directory, in each
// directory of `search_path` (a PATH value). `exists` says whether a file is
// there.
std::optional<std::string> FindCommandFile(std::string_view name, std::string_view search_path,
                                           const std::function<bool(const std::string&)>& exists);

// The full upper-case path of `path` ("C:\SUB\A.TXT"): `drive` (0 = A:) and
// `cwd` (that drive's current directory, without drive and leading
// backslash) stand in for what the path leaves out; "." and ".." are
// resolved, ".." stopping at the root.
std::string FullPath(std::string_view path, uint8_t drive, std::string_view cwd);

// Whether the last component of a path matches every name with an
// extension or without: "*.*", "????????.???", "*.???" ("*" alone matches
// only names without an extension).
bool MatchesEveryName(std::string_view path);

// The name a file gets when copied to a pattern: in the name and in the
// extension, '*' takes the rest of the source's part, '?' the source's
// character at that place, any other character stands for itself.
std::string MapWildcards(std::string_view source_name, std::string_view pattern);

}  // namespace shell
