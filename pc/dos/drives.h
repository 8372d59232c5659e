// DOS drives backed by host directories. A guest path is taken apart into
// DOS names (upper case, 8.3), resolved component by component against the
// host directory, and never leaves the drive's directory: ".." stops at the
// root, host absolute paths are only paths from the drive's root, and every
// symbolic link is followed for real (to its canonical host path) and
// refused when it leads outside the drive or nowhere.
//
// Host names that are no DOS name (long, odd characters, or a second
// spelling of a name in another case) are shown under generated 8.3 aliases
// ("LONGFI~1.TEX"), the same for as long as the host file is there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/abi/dos_errors.h"
#include "pc/board/board.h"

namespace pc::dos {

using abi::DosError;

enum class Device : uint8_t { None, Con, Nul, Prn, Aux, Emm };

// The longest path argument DOS takes (without its terminating zero), and
// the longest current directory (without drive and leading backslash).
constexpr size_t kMaxPathLength = 127;
constexpr size_t kMaxCurrentDirLength = 63;

struct ResolvedPath {
  uint8_t drive = 0;                    // 0 = A:
  std::vector<std::string> parts;       // DOS names from the root
  // Where the path really leads: a link-free host path inside the drive (for
  // a missing final part, the canonical directory plus the DOS name).
  std::filesystem::path host;
  // The directory entry itself (differs from `host` for a link inside the
  // drive): what delete and rename act on.
  std::filesystem::path entry;
  bool exists = false;
  bool is_dir = false;
  Device device = Device::None;
  std::string DosPath() const;          // "C:\DIR\FILE.TXT"
};

// Splits "NAME.EXT" into an 8.3 name: upper case, name cut to 8 and
// extension to 3 characters, as DOS does. False for characters DOS refuses;
// wildcards pass only when `wildcards` is set.
bool NormalizeName(std::string_view in, bool wildcards, std::string& out);
// The DOS name a host name is in upper case, or nothing when it is no 8.3
// name of printable ASCII (such a file gets an alias).
std::optional<std::string> DosNameOfHost(const std::string& host_name);
// The generated alias "BASE~N.EXT" of a host name: the first one not in
// `taken`, counting N up from 1.
std::string MakeAlias(const std::string& host_name, const std::set<std::string>& taken);
// Whether `real` (a canonical host path) is `root` (canonical) or lies below it.
bool WithinRoot(const std::filesystem::path& root, const std::filesystem::path& real);

class Drives {
 public:
  Drives(const std::map<char, DriveConfig>& config, bool ems_device);

  bool Exists(uint8_t drive) const { return drives_.count(drive) != 0; }
  const DriveConfig* Config(uint8_t drive) const;
  // The canonical host directory of a drive (empty for a missing drive).
  std::filesystem::path Root(uint8_t drive) const;
  // The current directory of a drive, without drive and leading backslash.
  std::string CurrentDir(uint8_t drive) const;
  void SetCurrentDir(uint8_t drive, std::string dir);

  // Resolves `guest` relative to `default_drive` and the drive's current
  // directory. The final part may be missing (check `exists`); every
  // directory before it must exist. The final part may carry wildcards only
  // with `wildcards`. Errors: InvalidDrive, PathNotFound (also for a path
  // longer than kMaxPathLength), FileNotFound (bad final name), AccessDenied
  // (a link that leads outside the drive or nowhere).
  DosError Resolve(std::string_view guest, uint8_t default_drive, bool wildcards,
                   ResolvedPath& out) const;
  // Host directory of a resolved directory path (parts as from Resolve).
  DosError HostDir(uint8_t drive, const std::vector<std::string>& parts,
                   std::filesystem::path& out) const;
  // The entries of a host directory that DOS can see, sorted by DOS name.
  struct Entry {
    std::string dos_name;
    std::filesystem::path host;   // where it leads (canonical)
    std::filesystem::path entry;  // the directory entry
    bool is_dir = false;
    bool outside = false;  // a link that leads outside the drive, or nowhere
  };
  std::vector<Entry> List(uint8_t drive, const std::filesystem::path& dir) const;

  // The bytes the files of a drive take (regular files, links not followed),
  // and the bytes still free under its size limit (nothing when it has none).
  uint64_t UsedBytes(uint8_t drive) const;
  std::optional<uint64_t> FreeBytes(uint8_t drive) const;
  // Whether `growth` more bytes fit under the drive's size limit (always
  // without one), for a write. Counting means walking the drive's whole
  // tree, too slow for every write of a copy; so the bytes counted last
  // plus what was let through since are trusted while they stay under the
  // limit, and the tree is counted again only when they would not (the
  // files DOS deleted or cut since then count then). FreeBytes counts anew.
  bool HasRoom(uint8_t drive, uint64_t growth) const;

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
  // The host names of a directory with their types as the directory tells
  // them (DT_REG, DT_DIR, DT_LNK, or DT_UNKNOWN when it does not).
  std::map<std::string, unsigned char> ReadDir(const std::filesystem::path& root,
                                               const std::filesystem::path& dir) const;
  // One host entry as DOS sees it: a link followed to where it ends.
  Entry Describe(const std::filesystem::path& root, const std::filesystem::path& dir,
                 const std::string& host_name, const std::string& dos_name, unsigned char type) const;
  // The DOS name of every host name of one directory, keeping the names
  // given before (aliases stay stable while their host files exist).
  const std::map<std::string, std::string>& NamesOf(const std::filesystem::path& dir,
                                                    const std::map<std::string, unsigned char>& present) const;

  std::map<uint8_t, Drive> drives_;
  bool ems_device_;
  // Per drive with a size limit: the bytes counted last plus the growth let
  // through since.
  mutable std::map<uint8_t, uint64_t> used_at_most_;
  // Per host directory: host name -> DOS name given out so far.
  mutable std::map<std::string, std::map<std::string, std::string>> names_;
};

}  // namespace pc::dos
