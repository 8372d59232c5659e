// Directory searches shared by the handle calls (4Eh/4Fh) and the FCB calls
// (11h/12h, and delete and rename with wildcards): a search lists its
// directory once, and each step walks that listing to the next entry whose
// blank-padded 8.3 name matches an 11-character pattern.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos.h"

namespace pc::dos {

// An entry a search found, as a DOS directory entry describes it.
struct FoundEntry {
  std::string name;        // "NAME.EXT", or "." and ".."
  uint8_t attribute = 0;   // 10h directory, 20h archive, 01h read only
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};

// "NAME.EXT" as the 11 blank-padded characters of a directory entry.
std::string PaddedName(std::string_view name);
// A DOS date and time word pair of a host time (1980 at the earliest).
void ToDosTime(time_t t, uint16_t& time, uint16_t& date);
// The current directory of a drive as a host directory.
bool CurrentHostDir(Dos& d, uint8_t drive, std::filesystem::path& dir);
// What DOS sees of directory `dir` of `drive`, "." and ".." first below the root.
std::vector<Dos::SearchEntry> ListDirectory(Dos& d, uint8_t drive, const std::filesystem::path& dir);
// The first entry of `list` at or after `index` whose padded name matches
// `pattern` ('?' matches any character) and that `attribute` admits
// (directories only with 10h; volume labels, 08h alone, never: host drives
// have none). `index` moves past it; false when none is left.
bool MatchFrom(Dos& d, uint8_t drive, const std::vector<Dos::SearchEntry>& list, std::string_view pattern,
               uint8_t attribute, uint16_t& index, FoundEntry& out);
// Lists directory `dir` of `drive` for a new search; a search of the same
// directory gets the id it had before, with the listing read afresh.
uint16_t BeginSearch(Dos& d, uint8_t drive, const std::filesystem::path& dir);
// MatchFrom in the listing of search `id`.
bool NextMatch(Dos& d, uint8_t drive, uint16_t id, std::string_view pattern, uint8_t attribute, uint16_t& index,
               FoundEntry& out);

}  // namespace pc::dos
