#include "pc/dos/drives.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBadChars = "\"+,/:;<=>[\\]|";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool ValidChar(char c, bool wildcards) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x21) return false;
  if (c == '*' || c == '?') return wildcards;
  return kBadChars.find(c) == std::string_view::npos;
}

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

std::optional<std::string> DosNameOfHost(const std::string& host_name) {
  const size_t dot = host_name.find('.');
  const size_t name_len = dot == std::string::npos ? host_name.size() : dot;
  const size_t ext_len = dot == std::string::npos ? 0 : host_name.size() - dot - 1;
  if (name_len == 0 || name_len > 8 || ext_len > 3) return std::nullopt;
  if (dot != std::string::npos && ext_len == 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < host_name.size(); ++i) {
    const char c = host_name[i];
    if (i == dot) {
      out += '.';
      continue;
    }
    if (!ValidChar(c, false) || c == '.') return std::nullopt;
    out += Upper(c);
  }
  return out;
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
  for (const auto& [letter, cfg] : config) {
    const char u = Upper(letter);
    if (u < 'A' || u > 'Z') continue;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(cfg.root, ec);
    if (ec) root = cfg.root;
    drives_[uint8_t(u - 'A')] = Drive{cfg, root, {}};
  }
}

const DriveConfig* Drives::Config(uint8_t drive) const {
  auto it = drives_.find(drive);
  return it == drives_.end() ? nullptr : &it->second.config;
}

std::string Drives::CurrentDir(uint8_t drive) const {
  auto it = drives_.find(drive);
  return it == drives_.end() ? std::string() : it->second.cwd;
}

void Drives::SetCurrentDir(uint8_t drive, std::string dir) {
  auto it = drives_.find(drive);
  if (it != drives_.end()) it->second.cwd = std::move(dir);
}

bool Drives::Inside(uint8_t drive, const fs::path& p) const {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return false;
  std::error_code ec;
  const fs::path canon = fs::weakly_canonical(p, ec);
  if (ec) return false;
  const fs::path rel = canon.lexically_relative(it->second.root);
  if (rel.empty()) return false;
  if (rel == ".") return true;
  return *rel.begin() != "..";
}

bool Drives::LinkInside(uint8_t drive, fs::path p) const {
  // Follow the chain of links by hand: a dangling link's target must be
  // judged too, or creating through it would land outside.
  for (int hops = 0; hops < 16; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return Inside(drive, p);
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return false;
    p = (target.is_absolute() ? target : p.parent_path() / target).lexically_normal();
    if (!Inside(drive, p.parent_path())) return false;
  }
  return false;
}

std::vector<Drives::Entry> Drives::List(uint8_t drive, const fs::path& dir) const {
  std::vector<Entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string host_name = it->path().filename().string();
    auto dos = DosNameOfHost(host_name);
    if (!dos) continue;
    Entry e{*dos, it->path(), false, false};
    std::error_code e2;
    if (it->is_symlink(e2)) e.outside = !LinkInside(drive, it->path());
    e.is_dir = !e.outside && fs::is_directory(it->path(), e2);
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.host.filename() < b.host.filename();
  });
  // Two host names that differ only in case are one DOS name: the first wins.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const Entry& a, const Entry& b) { return a.dos_name == b.dos_name; }),
            out.end());
  return out;
}

DosError Drives::Find(uint8_t drive, const fs::path& dir, const std::string& name,
                      std::optional<Entry>& out) const {
  out.reset();
  for (auto& e : List(drive, dir)) {
    if (e.dos_name != name) continue;
    if (e.outside) return DosError::AccessDenied;
    out = std::move(e);
    break;
  }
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
    at = e->host;
  }
  out = at;
  return DosError::None;
}

DosError Drives::Resolve(std::string_view guest, uint8_t default_drive, bool wildcards,
                         ResolvedPath& out) const {
  out = ResolvedPath{};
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
    if (!NormalizeName(t, wildcards && last, name))
      return last ? DosError::FileNotFound : DosError::PathNotFound;
    parts.push_back(std::move(name));
  }
  out.parts = parts;
  if (parts.empty()) {
    out.host = it->second.root;
    out.exists = out.is_dir = true;
    return DosError::None;
  }
  std::vector<std::string> dirs(parts.begin(), parts.end() - 1);
  fs::path dir;
  if (DosError err = HostDir(drive, dirs, dir); err != DosError::None) return err;
  const std::string& last = parts.back();
  out.device = DeviceOf(last, ems_device_);
  if (out.device != Device::None) {
    out.exists = true;
    return DosError::None;
  }
  std::optional<Entry> e;
  if (last.find_first_of("*?") == std::string::npos) {
    if (DosError err = Find(drive, dir, last, e); err != DosError::None) return err;
  }
  if (e) {
    out.host = e->host;
    out.exists = true;
    out.is_dir = e->is_dir;
  } else {
    out.host = dir / last;  // created in upper case
  }
  return DosError::None;
}

}  // namespace pc::dos
