/*
 * Splits a path into components by text alone, then opens them one by one, each relative to the
 * descriptor of the directory before it. The last component is left to the caller's operation:
 * opened by OpenBeneath, or returned as a name beside its directory by EntryBeneath. Failures are
 * reported through errno.
 */
#include "pc/dos/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc::dos {

namespace fs = std::filesystem;

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// The caller must close the returned descriptor; this object no longer does.
int Fd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// The components of `path` below `root`; false when it is not below it.
bool PartsBelow(const fs::path& root, const fs::path& path, std::vector<std::string>& parts) {
  const fs::path rel = path.lexically_relative(root);
  if (rel.empty()) return false;
  for (const fs::path& c : rel) {
    const std::string s = c.string();
    // The root itself comes out as ".", which leaves `parts` empty but still counts as success.
    if (s == "." || s.empty()) continue;
    // With root /d, the path /e/f becomes ../e/f and is refused here.
    if (s == "..") return false;
    parts.push_back(s);
  }
  return true;
}

// After a failed openat of `name` in `dir`: ELOOP when the entry is a link.
void BlameLink(int dir, const std::string& name) {
  // Saved because fstatat may overwrite it. The check is needed since opening a link with
  // O_DIRECTORY and O_NOFOLLOW can report ENOTDIR instead of ELOOP.
  const int saved = errno;
  struct stat st {};
  errno = (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) ? ELOOP : saved;
}

// The directory reached through the first `count` parts, as an O_PATH descriptor.
Fd WalkTo(const fs::path& root, const std::vector<std::string>& parts, size_t count) {
  // No O_NOFOLLOW here: the root may itself be a link, only the parts below it may not.
  Fd dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (size_t i = 0; i < count && dir.ok(); ++i) {
    Fd next(::openat(dir.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) {
      BlameLink(dir.get(), parts[i]);
      return Fd();
    }
    // The move closes the parent, so a deep path does not pile up descriptors.
    dir = std::move(next);
  }
  return dir;
}

}  // namespace

int OpenBeneath(const fs::path& root, const fs::path& path, int flags, mode_t mode) {
  std::vector<std::string> parts;
  if (!PartsBelow(root, path, parts)) {
    errno = EXDEV;
    return -1;
  }
  if (parts.empty()) return ::open(root.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  const Fd dir = WalkTo(root, parts, parts.size() - 1);
  if (!dir.ok()) return -1;
  const int fd = ::openat(dir.get(), parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) BlameLink(dir.get(), parts.back());
  return fd;
}

bool EntryBeneath(const fs::path& root, const fs::path& path, EntryAt& out) {
  std::vector<std::string> parts;
  // The root has no name in a directory below itself, so it is refused too.
  if (!PartsBelow(root, path, parts) || parts.empty()) {
    errno = EXDEV;
    return false;
  }
  out.dir = WalkTo(root, parts, parts.size() - 1);
  out.name = parts.back();
  return out.dir.ok();
}

bool ReadFileBeneath(const fs::path& root, const fs::path& path, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  const Fd fd(OpenBeneath(root, path, O_RDONLY));
  if (!fd.ok()) return false;
  uint8_t buf[4096];
  // Passing the limit ends the loop and still returns true; the caller has to compare the size.
  while (out.size() <= limit) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return true;
}

}  // namespace pc::dos
