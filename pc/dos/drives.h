// DOS drives backed by host directories. A guest path is taken apart into
// DOS names (upper case, 8.3), resolved component by component against the
// host directory with case-insensitive matching, and never leaves the
// drive's directory: ".." stops at the root, host absolute paths are only
// paths from the drive's root, and a symbolic link whose target lies outside
// the drive is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dosapi/file_api.h"
#include "pc/pc.h"

namespace pc::dos {

using dosapi::DosError;

enum class Device : uint8_t { None, Con, Nul, Prn, Aux, Emm };

struct ResolvedPath {
  uint8_t drive = 0;                    // 0 = A:
  std::vector<std::string> parts;       // DOS names from the root
  std::filesystem::path host;           // host path of the last part (may not exist yet)
  bool exists = false;
  bool is_dir = false;
  Device device = Device::None;
  std::string DosPath() const;          // "C:\DIR\FILE.TXT"
};

// Splits "NAME.EXT" into an 8.3 name: upper case, name cut to 8 and
// extension to 3 characters, as DOS does. False for characters DOS refuses;
// wildcards pass only when `wildcards` is set.
bool NormalizeName(std::string_view in, bool wildcards, std::string& out);
// The DOS name a host file shows as, or nothing when it has none (long or
// odd host names are not visible to DOS programs).
std::optional<std::string> DosNameOfHost(const std::string& host_name);

class Drives {
 public:
  Drives(const std::map<char, DriveConfig>& config, bool ems_device);

  bool Exists(uint8_t drive) const { return drives_.count(drive) != 0; }
  const DriveConfig* Config(uint8_t drive) const;
  // The current directory of a drive, without drive and leading backslash.
  std::string CurrentDir(uint8_t drive) const;
  void SetCurrentDir(uint8_t drive, std::string dir);

  // Resolves `guest` relative to `default_drive` and the drive's current
  // directory. The final part may be missing (check `exists`); every
  // directory before it must exist. The final part may carry wildcards only
  // with `wildcards`. Errors: InvalidDrive, PathNotFound, FileNotFound (bad
  // final name), AccessDenied (a link that leads outside the drive).
  DosError Resolve(std::string_view guest, uint8_t default_drive, bool wildcards,
                   ResolvedPath& out) const;
  // Host directory of a resolved directory path (parts as from Resolve).
  DosError HostDir(uint8_t drive, const std::vector<std::string>& parts,
                   std::filesystem::path& out) const;
  // The entries of a host directory that DOS can see, sorted by DOS name.
  struct Entry {
    std::string dos_name;
    std::filesystem::path host;
    bool is_dir = false;
    bool outside = false;  // a link whose target lies outside the drive
  };
  std::vector<Entry> List(uint8_t drive, const std::filesystem::path& dir) const;
  // Whether a host path (already resolved) stays inside the drive.
  bool Inside(uint8_t drive, const std::filesystem::path& p) const;
  // Whether a symbolic link, followed to its end, stays inside the drive.
  bool LinkInside(uint8_t drive, std::filesystem::path p) const;

 private:
  struct Drive {
    DriveConfig config;
    std::filesystem::path root;  // canonical
    std::string cwd;
  };
  // The host entry of DOS name `name` in `dir`: false when there is none;
  // AccessDenied when it leads outside the drive.
  DosError Find(uint8_t drive, const std::filesystem::path& dir, const std::string& name,
                std::optional<Entry>& out) const;

  std::map<uint8_t, Drive> drives_;
  bool ems_device_;
};

}  // namespace pc::dos
