/*
 * Works out the drives of a session in two steps: each drive option is parsed into a letter and a
 * configuration, and the set is then completed with a system drive and C:. The second step needs
 * the user's drives already in place, because it picks a letter and decides whether to make C: by
 * what is taken.
 */
#include "host/frontend/drive_setup.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace frontend {

namespace fs = std::filesystem;

namespace {

// "64K", "2M", "100000": bytes; false for anything else (or zero).
bool ParseSize(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  uint64_t unit = 1;
  const char last = char(std::toupper(uint8_t(s.back())));
  if (last == 'K' || last == 'M' || last == 'G') {
    unit = last == 'K' ? 1024 : last == 'M' ? 1024 * 1024 : 1024ull * 1024 * 1024;
    s.remove_suffix(1);
  }
  // Twelve digits at most keep the sum below 10^12, so the loop cannot overflow; only the unit
  // can, which is checked after it. A bare "K" is empty by now and fails.
  if (s.empty() || s.size() > 12) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint64_t(c - '0');
  }
  if (n > UINT64_MAX / unit) return false;  // 2^64 bytes and more would wrap round
  out = n * unit;
  return out > 0;
}

}  // namespace

std::string ParseDriveOption(const std::string& option, char& letter, pc::DriveConfig& drive) {
  if (option.size() < 3 || option[1] != '=' || !std::isalpha(uint8_t(option[0])))
    return "--drive wants LETTER=DIRECTORY[,size=N][,ro], not \"" + option + "\"";
  letter = char(std::toupper(uint8_t(option[0])));
  drive = pc::DriveConfig{};
  std::string dir = option.substr(2);
  // Options stand after the last commas; a comma before anything else
  // belongs to the directory's name.
  for (size_t comma; (comma = dir.rfind(',')) != std::string::npos;) {
    // Options are peeled off from the right. "C=/a,b,size=2M,ro" gives up ro, then size=2M, and
    // stops at b, leaving /a,b as the directory. If size is given twice, the leftmost is read last
    // and wins.
    const std::string opt = dir.substr(comma + 1);
    if (opt == "ro") {
      drive.read_only = true;
    } else if (opt.rfind("size=", 0) == 0) {
      if (!ParseSize(std::string_view(opt).substr(5), drive.size_limit))
        return "--drive size must be a number of bytes, K or M, not \"" + opt.substr(5) + "\"";
    } else {
      break;
    }
    dir.erase(comma);
  }
  if (dir.empty()) return "--drive wants LETTER=DIRECTORY[,size=N][,ro], not \"" + option + "\"";
  drive.root = dir;
  return {};
}

// A variable that is set but empty counts as unset.
fs::path UserDriveDir(const char* xdg_data_home, const char* home) {
  if (xdg_data_home && *xdg_data_home) return fs::path(xdg_data_home) / "dospc" / "C";
  if (home && *home) return fs::path(home) / ".local" / "share" / "dospc" / "C";
  return {};
}

std::string SetUpDrives(pc::PcConfig& pc, const fs::path& system_dir, const fs::path& user_dir) {
  char system = 'Z';
  while (system > 'C' && pc.drives.count(system)) --system;
  // The letter is still taken here only when C to Z are all in use.
  if (pc.drives.count(system)) return "no drive letter is left for the system drive";
  pc::DriveConfig& sys = pc.drives[system];
  sys.root = system_dir;
  sys.read_only = true;
  pc.system_drive = system;

  if (!pc.drives.count('C')) {
    if (user_dir.empty()) return "no folder for drive C: (set HOME or XDG_DATA_HOME, or give --drive C=DIR)";
    std::error_code ec;
    // Samples are copied only when the folder is first made, so one the user deletes later does
    // not come back.
    if (!fs::exists(user_dir, ec)) {
      fs::create_directories(user_dir, ec);
      if (ec) return "cannot create " + user_dir.string() + ": " + ec.message();
      for (const char* name : kSampleFiles) {
        // Sample errors go to their own code and are dropped: a session can start without them,
        // but not without the folder.
        std::error_code e2;
        if (!fs::is_regular_file(system_dir / name, e2)) continue;
        fs::copy_file(system_dir / name, user_dir / name, e2);
        fs::permissions(user_dir / name, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, e2);  // the user's copy is his to change
      }
    } else if (!fs::is_directory(user_dir, ec)) {
      return user_dir.string() + " is not a directory";
    }
    pc.drives['C'].root = user_dir;
  }
  pc.default_drive = 'C';
  return {};
}

}  // namespace frontend
