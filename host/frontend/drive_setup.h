// The drives of a dospc session: the user's --drive options, the
// read-only system drive with this system's programs, and C:, the user's
// own folder.
#pragma once

#include <filesystem>
#include <string>

#include "pc/pc.h"

namespace frontend {

// Parses "C=DIR[,size=N[K|M]][,ro]" into a drive letter and its
// configuration. Returns an error text, or empty.
std::string ParseDriveOption(const std::string& option, char& letter, pc::DriveConfig& drive);

// The sample files a fresh user folder is seeded with from the system drive.
inline constexpr const char* kSampleFiles[] = {"HELPDEMO.TXT", "HELPDEM2.TXT", "RELOCS.EXE", "PROBE.EXE"};

// The per-user C: folder: $XDG_DATA_HOME/dospc/C, else ~/.local/share/dospc/C
// (empty when neither variable is set). Arguments are the variables' values
// or null.
std::filesystem::path UserDriveDir(const char* xdg_data_home, const char* home);

// Completes the drives of `pc`: the system drive (Z:, or the highest free
// letter when the user gave Z:) is `system_dir`, read only, and COMSPEC and
// PATH point there; C: is the user's folder when he gave none, created and
// seeded with the sample files the first time. The session starts on C:.
// Returns an error text, or empty.
std::string SetUpDrives(pc::PcConfig& pc, const std::filesystem::path& system_dir,
                        const std::filesystem::path& user_dir);

}  // namespace frontend
