// A fresh folder for one test's files (a PC's drive, a tool's inputs and
// outputs): made under the system's temporary folder with a name no other
// test or process shares, and removed with everything in it when the
// object goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pc {

class TempDir {
 public:
  // `prefix` names the folder for whoever finds one left behind.
  explicit TempDir(std::string_view prefix = "dospc_test") {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace pc
