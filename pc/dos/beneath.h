// Host file operations that stay beneath a drive's root. The drives hand
// out link-free host paths below the root (they follow every link to where
// it truly ends and check that); the operations here then walk such a path
// from a descriptor of the root, one component at a time, following no
// link at all. A link put in the way after the drive looked (a directory
// swapped for a link to elsewhere by another host process) makes the
// operation fail with ELOOP instead of leading out of the drive.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pc::dos {

// An owned file descriptor (-1 when none), closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// A directory entry addressed for the *at() calls: the directory, open as
// an O_PATH descriptor reached from the root without links, and a name in it.
struct EntryAt {
  Fd dir;
  std::string name;
};

// Opens `path` (the root or lexically below it; "." and ".." are refused)
// with `flags` | O_NOFOLLOW | O_CLOEXEC. -1 and errno on failure: ELOOP
// where a link stands in the way, EXDEV for a path that is not below root.
int OpenBeneath(const std::filesystem::path& root, const std::filesystem::path& path, int flags,
                mode_t mode = 0);
// The directory that holds `path` and its final name, for mkdirat,
// unlinkat, renameat, fstatat and fchmodat (with AT_SYMLINK_NOFOLLOW where
// the call takes it). False and errno when the directory cannot be reached
// or `path` is the root itself.
bool EntryBeneath(const std::filesystem::path& root, const std::filesystem::path& path, EntryAt& out);
// The bytes of the file at `path`, at most `limit` + 1 of them (so that the
// caller sees a file too large). False and errno when it cannot be read.
bool ReadFileBeneath(const std::filesystem::path& root, const std::filesystem::path& path, size_t limit,
                     std::vector<uint8_t>& out);

}  // namespace pc::dos
