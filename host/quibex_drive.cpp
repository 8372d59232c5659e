/*
 * Translates DOS names to host paths and lets files_ do the work. Create, Open, Delete,
 * GetAttributes and Rename run Resolve first and return its error before files_ is asked. Resolve
 * also fills found_, which later calls share, so earlier lookups can decide the host spelling of a
 * name that no longer exists.
 */
#include "host/quibex_drive.h"

#include <system_error>
#include <vector>

namespace host {

namespace fs = std::filesystem;
using pc::dosapi::DosError;

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The entry of `dir` whose name matches `name` without regard to case;
// `name` itself when it exists as written or nothing matches.
std::string MatchEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // An exact spelling wins, which matters where two entries differ only in case.
  if (fs::exists(dir / name, ec)) return name;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string found = entry.path().filename().string();
    if (SameIgnoringCase(found, name)) return found;
  }
  return name;
}

// True when `inner` is `root` or lies below it.
bool Inside(const fs::path& root, const fs::path& inner) {
  // Whole components are compared, so with root /a/b the path /a/bc is outside, although it starts
  // with the same characters.
  auto r = root.begin();
  auto i = inner.begin();
  for (; r != root.end(); ++r, ++i)
    if (i == inner.end() || *r != *i) return false;
  return true;
}

}  // namespace

QuibexDrive::QuibexDrive(pc::dosapi::FileApi& files, fs::path root) : files_(files) {
  std::error_code ec;
  root_ = fs::canonical(root, ec);
  if (ec) root_ = fs::absolute(root, ec);
}

DosError QuibexDrive::Resolve(std::string_view name, std::string& path) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.size() >= 2 && s[1] == ':') {
    if (Upper(s[0]) != 'C') return DosError::InvalidDrive;
    s.erase(0, 2);
  }
  // Components from the drive's root; ".." never climbs above it.
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find('/', at);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(at, end - at);
    if (part == "..") {
      if (parts.empty()) return DosError::PathNotFound;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  if (parts.empty()) return DosError::PathNotFound;
  std::string key;
  // The key is the cleaned-up name in upper case: C:\src\..\Prog.exe leaves the one component
  // Prog.exe and gives /PROG.EXE, whatever the host spelling.
  for (const std::string& part : parts) {
    key += '/';
    for (char c : part) key += Upper(c);
  }
  fs::path p = root_;
  for (const std::string& part : parts) p /= MatchEntry(p, part);
  std::error_code exists_ec;
  // If the host has Prog.exe, looking up PROG.EXE records that spelling. Once the file is renamed
  // away, creating PROG.EXE finds no entry and takes Prog.exe from here.
  if (fs::exists(p, exists_ec)) {
    found_[key] = p;
  } else if (auto it = found_.find(key); it != found_.end()) {
    p = it->second;
  }
  // Symbolic links count where they lead.
  std::error_code ec;
  // weakly_canonical resolves the part that exists and accepts a missing tail, so a name about to
  // be created passes the same check.
  const fs::path real = fs::weakly_canonical(p, ec);
  if (ec || !Inside(root_, real)) return DosError::PathNotFound;
  path = p.string();
  return DosError::None;
}

DosError QuibexDrive::Create(std::string_view name, Handle& h) {
  std::string path;
  if (const DosError e = Resolve(name, path); e != DosError::None) return e;
  return files_.Create(path, h);
}

DosError QuibexDrive::Open(std::string_view name, pc::dosapi::OpenMode mode, Handle& h) {
  std::string path;
  if (const DosError e = Resolve(name, path); e != DosError::None) return e;
  return files_.Open(path, mode, h);
}

DosError QuibexDrive::Delete(std::string_view name) {
  std::string path;
  if (const DosError e = Resolve(name, path); e != DosError::None) return e;
  return files_.Delete(path);
}

DosError QuibexDrive::GetAttributes(std::string_view name, uint16_t& attr) {
  std::string path;
  if (const DosError e = Resolve(name, path); e != DosError::None) return e;
  return files_.GetAttributes(path, attr);
}

DosError QuibexDrive::Rename(std::string_view from, std::string_view to) {
  // Both names are resolved before anything moves, so a refused target leaves the source in place.
  std::string src, dst;
  if (const DosError e = Resolve(from, src); e != DosError::None) return e;
  if (const DosError e = Resolve(to, dst); e != DosError::None) return e;
  return files_.Rename(src, dst);
}

DosError QuibexDrive::CurrentDirectory(uint8_t drive, std::string& dir) {
  // DOS counts drives from 1 here, with 0 for the current one, so 3 is C:. The directory is empty
  // because Resolve starts names at the root.
  if (drive != 0 && drive != 3) return DosError::InvalidDrive;
  dir.clear();
  return DosError::None;
}

}  // namespace host
