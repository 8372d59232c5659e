// DOS path names as length-prefixed strings: taking a path apart and
// completing a name to a full path with drive and current directory.
// Delimiters are 00h, ":" and "\"; "." and ".." are not resolved and the case
// of a name stays as typed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/dosapi/file_api.h"

namespace screen {

// The characters after the last delimiter, at most 64.
std::string FileNamePart(std::string_view path);
// The directory in front of the file-name part: 'C:\DOS\FORMAT.COM' ->
// 'C:\DOS', 'C:\FORMAT.COM' -> 'C:\', 'C:FORMAT.COM' -> 'C:', '\X' -> '\'.
std::string DirectoryPart(std::string_view path);
// Appends "\" unless the string is empty or already ends with ":" or "\".
std::string EnsureTrailingSlash(std::string_view dir);

// The current directory of a drive (0 = current drive, 1 = A:) as drive
// letter, colon, backslash and path, at most 64 characters after the drive.
using CurrentDirFn = std::function<std::string(uint8_t drive)>;

std::string AbsolutePath(std::string_view name, const CurrentDirFn& current_dir);
// The same, asking DOS through the file API.
std::string AbsolutePath(std::string_view name, pc::dosapi::FileApi& dos);
// The current directory of a drive through the file API, in the form above.
std::string CurrentDirectoryOf(pc::dosapi::FileApi& dos, uint8_t drive);

}  // namespace screen
