// Host files for the lzh tool: reading a whole file, and writing a member
// inside a target folder without ever leaving it — folders are opened one
// component at a time without following links, the data goes to a new
// temporary file that is renamed over the final name only when complete.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace host::lzh {

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error);

enum class WriteResult { Written, Exists, Failed };

// Writes `data` as `parts` (folders, then the file name) below `target`,
// with modification time `mtime`. An existing file is kept unless
// `overwrite`. `error` says what failed.
WriteResult WriteInside(const std::string& target, const std::vector<std::string>& parts,
                        const std::vector<uint8_t>& data, std::time_t mtime, bool overwrite,
                        std::string& error);

}  // namespace host::lzh
