/*
 * Takes DOS path names apart at their last delimiter and completes partial names into full ones.
 * Both AbsolutePath forms share one routine that gets the current directory through a callback;
 * the file API form passes CurrentDirectoryOf as that callback. Nothing here checks that a path
 * exists.
 */
#include "screen/paths.h"

#include <algorithm>

#include "screen/strings.h"

namespace screen {

namespace {

bool IsDelimiter(char c) { return c == '\0' || c == ':' || c == '\\'; }

// 1-based position of the last delimiter, 0 when there is none.
size_t LastDelimiter(std::string_view path) {
  // The result is also the length of the prefix including its delimiter: 'C:\DOS\A' gives 7.
  for (size_t i = path.size(); i > 0; --i)
    if (IsDelimiter(path[i - 1])) return i;
  return 0;
}

std::string Cut(std::string s) {
  if (s.size() > kMaxString) s.resize(kMaxString);
  return s;
}

}  // namespace

std::string FileNamePart(std::string_view path) {
  return std::string(path.substr(LastDelimiter(path)).substr(0, 64));
}

std::string DirectoryPart(std::string_view path) {
  const size_t p = LastDelimiter(path);
  if (p == 0) return {};
  // Also keeps path[p - 2] below from reading before the start.
  if (p == 1) return std::string(path.substr(0, 1));
  // The backslash after a colon stays, because 'C:\' is the root but 'C:' is the drive's current
  // directory.
  if (path[p - 1] == '\\' && path[p - 2] != ':') return std::string(path.substr(0, p - 1));
  return std::string(path.substr(0, p));
}

std::string EnsureTrailingSlash(std::string_view dir) {
  std::string r(dir);
  if (!r.empty() && r.back() != ':' && r.back() != '\\') r += '\\';
  return Cut(std::move(r));
}

std::string AbsolutePath(std::string_view name, const CurrentDirFn& current_dir) {
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    if (colon + 1 < name.size() && name[colon + 1] == '\\') return Cut(std::string(name));
    // A prefix that is not a letter leaves 0, the current drive; 'b:X' gives 2.
    uint8_t drive = 0;
    if (!name.empty()) {
      const uint8_t c = UpperChar(uint8_t(name[0]));
      if (c >= 'A' && c <= 'Z') drive = uint8_t(c - 'A' + 1);
    }
    return Cut(EnsureTrailingSlash(current_dir(drive)) + std::string(name.substr(colon + 1).substr(0, 100)));
  }
  const std::string dir = current_dir(0);
  // Only drive letter and colon are taken: 'C:\DOS' with '\X' gives 'C:\X'.
  if (!name.empty() && name[0] == '\\') return Cut(dir.substr(0, 2) + std::string(name));
  return Cut(EnsureTrailingSlash(dir) + std::string(name));
}

std::string CurrentDirectoryOf(pc::dosapi::FileApi& dos, uint8_t drive) {
  const uint8_t letter = uint8_t('A' + (drive == 0 ? dos.CurrentDrive() : drive - 1));
  std::string dir;
  // On an error the result is the drive's root.
  if (dos.CurrentDirectory(drive, dir) != pc::dosapi::DosError::None) dir.clear();
  std::string r{char(letter), ':', '\\'};
  r += dir.substr(0, 64);
  return r;
}

std::string AbsolutePath(std::string_view name, pc::dosapi::FileApi& dos) {
  return AbsolutePath(name, [&dos](uint8_t drive) { return CurrentDirectoryOf(dos, drive); });
}

}  // namespace screen
