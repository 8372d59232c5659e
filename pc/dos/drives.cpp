/*
 * Turns guest paths into host paths and hands out the 8.3 names under which host files appear.
 * Resolve works on text first, joining the current directory and the guest path into a list of DOS
 * names. It then walks that list through HostDir and Find, where each step reads a host directory,
 * matches names through NamesOf and follows links in Describe. The names given out are kept in
 * names_ and steer later lookups, so even const methods change state. Size limits work apart from
 * this: FreeBytes and HasRoom share the running count in used_at_most_.
 */
#include "pc/dos/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pc/dos/beneath.h"

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

// The dot and the wildcards are not in this list: ValidChar decides on '*' and '?' itself, and its
// callers deal with the dot.
constexpr std::string_view kBadChars = "\"+,/:;<=>[\\]|";

// ASCII only and independent of the locale; bytes from 80h up pass unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Blanks and control characters fail. Bytes from 80h up pass here, so DosNameOfHost has to refuse
// them itself.
bool ValidChar(char c, bool wildcards) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x21) return false;
  if (c == '*' || c == '?') return wildcards;
  return kBadChars.find(c) == std::string_view::npos;
}

// Empty pieces are dropped, so "\A\\B\" gives A and B. That loses a leading separator, which is
// why Resolve tests for an absolute path before it splits.
std::vector<std::string> Split(std::string_view p) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : p) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Expects a name already in upper case. The extension is ignored, so "CON.TXT" is the console too.
Device DeviceOf(const std::string& name, bool ems) {
  const std::string base = name.substr(0, name.find('.'));
  if (base == "CON") return Device::Con;
  if (base == "NUL") return Device::Nul;
  if (base == "PRN" || base == "LPT1") return Device::Prn;
  if (base == "AUX" || base == "COM1") return Device::Aux;
  if (ems && base == "EMMXXXX0") return Device::Emm;
  return Device::None;
}

}  // namespace

// Cuts where DosNameOfHost refuses: "longfilename.text" becomes "LONGFILE.TEX". A trailing dot
// vanishes, and a name that starts with a dot or has two dots fails. On failure `out` is left as
// it was.
bool NormalizeName(std::string_view in, bool wildcards, std::string& out) {
  const size_t dot = in.find('.');
  std::string_view name = in.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : in.substr(dot + 1);
  if (name.empty() || ext.find('.') != std::string_view::npos) return false;
  for (char c : in)
    if (c != '.' && !ValidChar(c, wildcards)) return false;
  out.clear();
  for (size_t i = 0; i < name.size() && i < 8; ++i) out += Upper(name[i]);
  if (!ext.empty()) {
    out += '.';
    for (size_t i = 0; i < ext.size() && i < 3; ++i) out += Upper(ext[i]);
  }
  return true;
}

// Never shortens a name, since two long host names could then end up as the same DOS name; those
// go to MakeAlias instead.
std::optional<std::string> DosNameOfHost(const std::string& host_name) {
  const size_t dot = host_name.find('.');
  const size_t name_len = dot == std::string::npos ? host_name.size() : dot;
  const size_t ext_len = dot == std::string::npos ? 0 : host_name.size() - dot - 1;
  if (name_len == 0 || name_len > 8 || ext_len > 3) return std::nullopt;
  // "NAME." cannot be its own DOS name: NormalizeName turns what the guest types into "NAME",
  // which would not match it.
  if (dot != std::string::npos && ext_len == 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < host_name.size(); ++i) {
    const char c = host_name[i];
    if (i == dot) {
      out += '.';
      continue;
    }
    // The first dot was handled above, so a dot seen here is a second one.
    if (!ValidChar(c, false) || c == '.' || uint8_t(c) >= 0x80) return std::nullopt;
    out += Upper(c);
  }
  return out;
}

namespace {

// The characters of a host name as they may stand in an alias: ASCII that
// DOS takes, in upper case; anything else (one UTF-8 character at a time)
// becomes '_'; blanks go.
std::string AliasChars(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u < 0xC0) continue;  // inside a UTF-8 sequence
    if (c == ' ') continue;
    // Inner dots become '_' as well, because an alias may have only the one dot MakeAlias puts
    // before the extension.
    out += (u < 0x80 && ValidChar(c, false) && c != '.') ? Upper(c) : '_';
  }
  return out;
}

}  // namespace

// The last dot starts the extension, so "archive.tar.gz" has the base "ARCHIVE_TAR" and becomes
// "ARCHIV~1.GZ". Leading dots go first, otherwise ".profile" would be all extension.
std::string MakeAlias(const std::string& host_name, const std::set<std::string>& taken) {
  std::string_view name = host_name;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const size_t dot = name.rfind('.');
  std::string base = AliasChars(name.substr(0, dot));
  const std::string ext =
      dot == std::string_view::npos ? std::string() : AliasChars(name.substr(dot + 1)).substr(0, 3);
  if (base.empty()) base = "_";
  for (unsigned n = 1;; ++n) {
    const std::string tail = "~" + std::to_string(n);
    // The base gives way to the number so that both fit in 8 characters: six characters stay
    // before "~1", five before "~10".
    std::string alias = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) alias += "." + ext;
    if (!taken.count(alias)) return alias;
  }
}

// Compares whole path components, as text. For root /srv/dos the path /srv/dos2 gives "../dos2"
// and is refused, where a plain prefix test would accept it. Both paths must be canonical, or a
// link could hide where they lead.
bool WithinRoot(const fs::path& root, const fs::path& real) {
  const fs::path rel = real.lexically_relative(root);
  if (rel.empty()) return false;
  if (rel == ".") return true;
  return *rel.begin() != "..";
}

std::string ResolvedPath::DosPath() const {
  std::string out(1, char('A' + drive));
  out += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

Drives::Drives(const std::map<char, DriveConfig>& config, bool ems_device) : ems_device_(ems_device) {
  // Letters outside A to Z are skipped. The map is sorted, so when both 'C' and 'c' are configured
  // the lower-case entry comes later and replaces the other.
  for (const auto& [letter, cfg] : config) {
    const char u = Upper(letter);
    if (u < 'A' || u > 'Z') continue;
    std::error_code ec;
    // canonical fails for a directory that does not exist; the weaker form then resolves as much
    // of the path as is there, and the configured path is the last resort.
    fs::path root = fs::canonical(cfg.root, ec);
    if (ec) root = fs::weakly_canonical(cfg.root, ec);
    if (ec) root = cfg.root;
    drives_[uint8_t(u - 'A')] = Drive{cfg, root, {}};
  }
}

// Entries are added to drives_ only in the constructor, so the pointer stays valid as long as this
// object does.
const DriveConfig* Drives::Config(uint8_t drive) const {
  auto it = drives_.find(drive);
  return it == drives_.end() ? nullptr : &it->second.config;
}

fs::path Drives::Root(uint8_t drive) const {
  auto it = drives_.find(drive);
  return it == drives_.end() ? fs::path() : it->second.root;
}

std::string Drives::CurrentDir(uint8_t drive) const {
  auto it = drives_.find(drive);
  return it == drives_.end() ? std::string() : it->second.cwd;
}

// Stored unchecked, and ignored for a missing drive. Resolve puts these parts in front of relative
// paths without normalizing them, so `dir` must already consist of valid DOS names.
void Drives::SetCurrentDir(uint8_t drive, std::string dir) {
  auto it = drives_.find(drive);
  if (it != drives_.end()) it->second.cwd = std::move(dir);
}

uint64_t Drives::UsedBytes(uint8_t drive) const {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return 0;
  uint64_t used = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator i(it->second.root, ec), end; !ec && i != end; i.increment(ec)) {
    std::error_code e2;
    // is_regular_file looks through a link, so links have to be excluded separately; otherwise
    // their targets would be counted again.
    if (i->is_regular_file(e2) && !i->is_symlink(e2)) {
      const uintmax_t size = i->file_size(e2);
      if (!e2) used += size;
    }
  }
  return used;
}

std::optional<uint64_t> Drives::FreeBytes(uint8_t drive) const {
  const DriveConfig* cfg = Config(drive);
  if (!cfg || cfg->size_limit == 0) return std::nullopt;
  const uint64_t used = UsedBytes(drive);
  used_at_most_[drive] = used;
  // A tree already over its limit reports 0, as the unsigned subtraction would wrap.
  return used >= cfg->size_limit ? 0 : cfg->size_limit - used;
}

bool Drives::HasRoom(uint8_t drive, uint64_t growth) const {
  const DriveConfig* cfg = Config(drive);
  if (!cfg || cfg->size_limit == 0 || growth == 0) return true;
  auto known = used_at_most_.find(drive);
  // With a limit of 1000 and 900 known, a growth of 50 passes without a walk and leaves 950. A
  // further 100 would make 1050, so the tree is counted again; if files were deleted and 700 is
  // found, the write passes and 800 is kept.
  if (known == used_at_most_.end() || known->second + growth > cfg->size_limit) {
    const uint64_t used = UsedBytes(drive);
    known = used_at_most_.insert_or_assign(drive, used).first;
    if (used + growth > cfg->size_limit) return false;
  }
  known->second += growth;
  return true;
}

// The returned map has exactly the host names of `present` as keys. It is a reference into names_,
// so the next call for the same directory may change it.
const std::map<std::string, std::string>& Drives::NamesOf(
    const fs::path& dir, const std::map<std::string, unsigned char>& present) const {
  std::map<std::string, std::string>& given = names_[dir.string()];
  // The same host names as last time (the common case): the same DOS names.
  if (std::equal(given.begin(), given.end(), present.begin(), present.end(),
                 [](const auto& g, const auto& p) { return g.first == p.first; }))
    return given;
  // Names of host files that are gone are free again.
  for (auto it = given.begin(); it != given.end();)
    it = present.count(it->first) ? std::next(it) : given.erase(it);
  std::set<std::string> taken;
  for (const auto& [host, dos] : given) taken.insert(dos);
  // A host name that is its own DOS name keeps it; then names that are DOS
  // names in another case; every other name gets an alias.
  for (int pass = 0; pass < 3; ++pass) {
    // With README.TXT, Readme.txt and readme.txt all new, the first keeps its name in pass 0, pass
    // 1 finds that name taken, and pass 2 gives the others README~1.TXT and README~2.TXT.
    for (const auto& [host, type] : present) {
      if (given.count(host)) continue;
      const std::optional<std::string> dos = DosNameOfHost(host);
      std::string name;
      if (pass == 0 && dos && *dos == host && !taken.count(*dos)) name = *dos;
      else if (pass == 1 && dos && !taken.count(*dos)) name = *dos;
      else if (pass == 2) name = MakeAlias(host, taken);
      if (name.empty()) continue;
      taken.insert(name);
      given[host] = name;
    }
  }
  return given;
}

std::map<std::string, unsigned char> Drives::ReadDir(const fs::path& root, const fs::path& dir) const {
  // The names are read from the directory reached from the root without a
  // link, so a directory swapped for a link since it was checked shows nothing.
  std::map<std::string, unsigned char> out;
  Fd fd(OpenBeneath(root, dir, O_RDONLY | O_DIRECTORY));
  if (DIR* listing = fd.ok() ? ::fdopendir(fd.get()) : nullptr) {
    fd.release();  // the listing owns it now
    while (const dirent* e = ::readdir(listing)) {
      const std::string name = e->d_name;
      // Left in, these two would get aliases such as "_~1"; Resolve handles them as path steps
      // itself.
      if (name != "." && name != "..") out[name] = e->d_type;
    }
    ::closedir(listing);
  }
  return out;
}

Drives::Entry Drives::Describe(const fs::path& root, const fs::path& dir, const std::string& host_name,
                               const std::string& dos_name, unsigned char type) const {
  Entry e{dos_name, dir / host_name, dir / host_name, false, false};
  std::error_code ec;
  // Some file systems do not report a type, so the entry itself is asked, without following a
  // link. Whatever is neither link nor directory counts as a file.
  if (type == DT_UNKNOWN) {
    const fs::file_status st = fs::symlink_status(e.entry, ec);
    type = fs::is_symlink(st) ? DT_LNK : fs::is_directory(st) ? DT_DIR : DT_REG;
  }
  if (type == DT_LNK) {
    // Followed for real, every link of the chain and of its directories:
    // only where it truly ends counts.
    const fs::path real = fs::canonical(e.entry, ec);
    // canonical also fails for a dangling link or a loop, so those are marked like links that
    // leave the drive.
    if (ec || !WithinRoot(root, real)) e.outside = true;
    else e.host = real;
    e.is_dir = !e.outside && fs::is_directory(e.host, ec);
  } else {
    e.is_dir = type == DT_DIR;
  }
  return e;
}

// Links that lead outside stay in the list with `outside` set, whereas Find answers AccessDenied
// for them.
std::vector<Drives::Entry> Drives::List(uint8_t drive, const fs::path& dir) const {
  std::vector<Entry> out;
  auto drv = drives_.find(drive);
  if (drv == drives_.end()) return out;
  const std::map<std::string, unsigned char> host = ReadDir(drv->second.root, dir);
  for (const auto& [host_name, dos_name] : NamesOf(dir, host))
    out.push_back(Describe(drv->second.root, dir, host_name, dos_name, host.at(host_name)));
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return a.dos_name < b.dos_name; });
  return out;
}

// A missing name is no error here: the result is None with `out` empty, and the caller decides
// what that means.
DosError Drives::Find(uint8_t drive, const fs::path& dir, const std::string& name,
                      std::optional<Entry>& out) const {
  out.reset();
  auto drv = drives_.find(drive);
  if (drv == drives_.end()) return DosError::None;
  const fs::path& root = drv->second.root;
  auto found = [&](Entry e) {
    if (e.outside) return DosError::AccessDenied;
    out = std::move(e);
    return DosError::None;
  };
  // A host entry spelled as the DOS name that was given that name before
  // keeps it while it exists: no need to read the whole directory.
  if (auto given = names_.find(dir.string()); given != names_.end()) {
    auto it = given->second.find(name);
    EntryAt at;
    struct stat st {};
    if (it != given->second.end() && it->second == name && EntryBeneath(root, dir / name, at) &&
        ::fstatat(at.dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // The stat did not follow links, so a link arrives here as one and Describe still checks
      // where it ends.
      const unsigned char type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      return found(Describe(root, dir, name, name, type));
    }
  }
  // Only the entry asked for is looked at, not every one of the directory.
  const std::map<std::string, unsigned char> host = ReadDir(root, dir);
  for (const auto& [host_name, dos_name] : NamesOf(dir, host))
    if (dos_name == name) return found(Describe(root, dir, host_name, dos_name, host.at(host_name)));
  return DosError::None;
}

DosError Drives::HostDir(uint8_t drive, const std::vector<std::string>& parts, fs::path& out) const {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return DosError::InvalidDrive;
  fs::path at = it->second.root;
  for (const auto& part : parts) {
    std::optional<Entry> e;
    if (DosError err = Find(drive, at, part, e); err != DosError::None) return err;
    if (!e || !e->is_dir) return DosError::PathNotFound;
    // Goes on from the canonical target, so after a link to another directory of the drive the
    // next part is looked up in the real directory.
    at = e->host;
  }
  out = at;
  return DosError::None;
}

// With current directory GAMES, "..\docs\longname1.text" becomes DOCS, LONGNAME.TEX. ".." removes
// a name before the host is consulted, so the directory it cancels need not exist. After a late
// error `out` may already hold the drive and parts.
DosError Drives::Resolve(std::string_view guest, uint8_t default_drive, bool wildcards,
                         ResolvedPath& out) const {
  out = ResolvedPath{};
  if (guest.size() > kMaxPathLength) return DosError::PathNotFound;
  uint8_t drive = default_drive;
  if (guest.size() >= 2 && guest[1] == ':') {
    const char c = Upper(guest[0]);
    if (c < 'A' || c > 'Z') return DosError::InvalidDrive;
    drive = uint8_t(c - 'A');
    guest.remove_prefix(2);
  }
  auto it = drives_.find(drive);
  if (it == drives_.end()) return DosError::InvalidDrive;
  out.drive = drive;
  const bool absolute = !guest.empty() && (guest[0] == '\\' || guest[0] == '/');
  // A relative path with a drive letter starts from that drive's own current directory, so "D:"
  // alone means the current directory of D:.
  std::vector<std::string> parts = absolute ? std::vector<std::string>{} : Split(it->second.cwd);
  const std::vector<std::string> tokens = Split(guest);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const bool last = i + 1 == tokens.size();
    const std::string& t = tokens[i];
    if (t == ".") continue;
    if (t == "..") {
      if (parts.empty()) return DosError::PathNotFound;  // never above the drive's root
      parts.pop_back();
      continue;
    }
    std::string name;
    // Wildcards are valid only in the final part; earlier they make the name bad, which gives
    // PathNotFound.
    if (!NormalizeName(t, wildcards && last, name))
      return last ? DosError::FileNotFound : DosError::PathNotFound;
    parts.push_back(std::move(name));
  }
  out.parts = parts;
  if (parts.empty()) {
    out.host = out.entry = it->second.root;
    out.exists = out.is_dir = true;
    return DosError::None;
  }
  std::vector<std::string> dirs(parts.begin(), parts.end() - 1);
  fs::path dir;
  if (DosError err = HostDir(drive, dirs, dir); err != DosError::None) return err;
  const std::string& last = parts.back();
  // Checked after HostDir, so a device name is found in any directory, but only in one that
  // exists. `host` and `entry` stay empty for a device.
  out.device = DeviceOf(last, ems_device_);
  if (out.device != Device::None) {
    out.exists = true;
    return DosError::None;
  }
  std::optional<Entry> e;
  // A pattern is not looked up: `exists` stays false, and `host` becomes the directory plus the
  // pattern.
  if (last.find_first_of("*?") == std::string::npos) {
    if (DosError err = Find(drive, dir, last, e); err != DosError::None) return err;
  }
  if (e) {
    out.host = e->host;
    out.entry = e->entry;
    out.exists = true;
    out.is_dir = e->is_dir;
  } else {
    // `dir` is canonical and `last` holds no separator, so a file created here lands directly in
    // the resolved directory.
    out.host = out.entry = dir / last;  // created in upper case
  }
  return DosError::None;
}

}  // namespace pc::dos
