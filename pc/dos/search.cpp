// Directory searches: listings kept per host directory, and the walk to the
// next entry matching a pattern.
#include "pc/dos/search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "pc/dos/beneath.h"
#include "pc/dos/dos.h"

namespace pc::dos {

namespace fs = std::filesystem;

std::string PaddedName(std::string_view name) {
  // The dots here are the name itself; split as below, ".." would give a blank base and the
  // extension ".".
  if (name == "." || name == "..") {
    std::string out(name);
    out.resize(11, ' ');
    return out;
  }
  const size_t dot = name.find('.');
  std::string base(name.substr(0, dot));
  std::string ext(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1));
  // resize cuts as well as pads: "README.TEXT" becomes "README  TEX".
  base.resize(8, ' ');
  ext.resize(3, ' ');
  return base + ext;
}

void ToDosTime(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm {};
  localtime_r(&t, &tm);
  // Only the year is raised: 4 March 1975 becomes 4 March 1980.
  const int year = tm.tm_year + 1900 < 1980 ? 1980 : tm.tm_year + 1900;
  // Seconds are kept in steps of two, so 13:45:31 is stored as 13, 45, 15, which is 6DAFh.
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

bool CurrentHostDir(Dos& d, uint8_t drive, fs::path& dir) {
  std::vector<std::string> parts;
  const std::string cwd = d.drives().CurrentDir(drive);
  for (size_t at = 0; at < cwd.size();) {
    // Without a further backslash, min turns npos into the end of the string, so the last part is
    // taken whole and the loop ends. An empty current directory yields no parts.
    const size_t end = std::min(cwd.find('\\', at), cwd.size());
    parts.push_back(cwd.substr(at, end - at));
    at = end + 1;
  }
  return d.drives().HostDir(drive, parts, dir) == DosError::None;
}

std::vector<Dos::SearchEntry> ListDirectory(Dos& d, uint8_t drive, const fs::path& dir) {
  std::vector<Dos::SearchEntry> list;
  if (dir != d.drives().Root(drive)) {
    list.push_back({".", dir, true});
    list.push_back({"..", dir.parent_path(), true});
  }
  for (auto& e : d.drives().List(drive, dir))
    if (!e.outside) list.push_back({e.dos_name, e.host, e.is_dir});
  return list;
}

uint16_t BeginSearch(Dos& d, uint8_t drive, const fs::path& dir) {
  const std::string key = dir.string();
  uint16_t id;
  if (auto it = d.search_ids.find(key); it != d.search_ids.end()) {
    id = it->second;
  } else {
    id = uint16_t(d.search_lists.size());
    d.search_lists.emplace_back();
    d.search_ids[key] = id;
  }
  // The listing is replaced in place, so an earlier search of this directory goes on with its old
  // index in the new list.
  d.search_lists[id] = ListDirectory(d, drive, dir);
  return id;
}

bool NextMatch(Dos& d, uint8_t drive, uint16_t id, std::string_view pattern, uint8_t attribute, uint16_t& index,
               FoundEntry& out) {
  // The handle calls read the id back from the DTA in the program's memory, so one without a
  // listing must end the search before it is used as a subscript.
  return id < d.search_lists.size() && MatchFrom(d, drive, d.search_lists[id], pattern, attribute, index, out);
}

bool MatchFrom(Dos& d, uint8_t drive, const std::vector<Dos::SearchEntry>& list, std::string_view pattern,
               uint8_t attribute, uint16_t& index, FoundEntry& out) {
  if (pattern.size() != 11 || attribute == 0x08) return false;
  for (size_t i = index; i < list.size(); ++i) {
    const Dos::SearchEntry& f = list[i];
    const std::string padded = PaddedName(f.name);
    bool ok = true;
    for (size_t k = 0; k < 11 && ok; ++k) ok = pattern[k] == '?' || pattern[k] == padded[k];
    // Without 10h directories are passed over; plain files are admitted whatever the other bits
    // say.
    if (!ok || (f.is_dir && !(attribute & 0x10))) continue;
    struct stat st {};
    EntryAt at;
    const bool found = f.host == d.drives().Root(drive)
                           ? ::stat(f.host.c_str(), &st) == 0  // ".." of a first-level directory
                           : EntryBeneath(d.drives().Root(drive), f.host, at) &&
                                 ::fstatat(at.dir.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // The listing may be older than the disk: an entry gone since then is skipped. Links are
    // skipped too, which works because the lookup beneath the root does not follow them.
    if (!found || S_ISLNK(st.st_mode)) continue;
    out.name = f.name;
    out.attribute = f.is_dir ? 0x10 : 0x20;
    if (!(st.st_mode & S_IWUSR) && !f.is_dir) out.attribute |= 0x01;
    ToDosTime(st.st_mtime, out.time, out.date);
    out.size = f.is_dir ? 0 : d.EntrySize(uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size));
    // Stored only on a match, so the next call resumes after this entry: a hit at 2 leaves 3. When
    // nothing matches, the caller's index stays as it was.
    index = uint16_t(i + 1);
    return true;
  }
  return false;
}

}  // namespace pc::dos
