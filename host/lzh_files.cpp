/*
 * Loads whole files into memory and places data below a folder, using POSIX descriptors
 * throughout. Fd closes what it holds on early returns, and WriteInside moves one such descriptor
 * down the folder chain until it holds the file's parent; the temporary and final names are then
 * relative to it. Error text comes from Errno, which reads errno, so it has to run before another
 * system call can change it.
 */
#include "host/lzh_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::lzh {
namespace {

// Sole owner of a descriptor, with -1 for none. Moving empties the source, so a number is closed
// once; a second close could hit an unrelated file that has since been given the same number.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  int Release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A write may take fewer bytes than offered: if 6 of 10 are taken, the next call starts at offset
// 6 with 4 left. On false, errno holds the reason.
bool WriteAll(int fd, const std::vector<uint8_t>& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = Errno(path);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  uint8_t buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Errno(path);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  return data;
}

WriteResult WriteInside(const std::string& target, const std::vector<std::string>& parts,
                        const std::vector<uint8_t>& data, std::time_t mtime, bool overwrite,
                        std::string& error) {
  Fd dir(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    error = Errno(target);
    return WriteResult::Failed;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // EEXIST is accepted because the folder may be there already; the open below then decides
    // whether the name really is a folder.
    if (::mkdirat(dir.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      error = Errno(parts[i]);
      return WriteResult::Failed;
    }
    // O_NOFOLLOW: a link planted where a folder should be is refused.
    Fd sub(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.get() < 0) {
      error = Errno(parts[i]);
      return WriteResult::Failed;
    }
    dir = std::move(sub);
  }
  const std::string& name = parts.back();
  struct stat st {};
  // A link at the final name is not followed: it counts as existing and, with overwrite, is
  // refused as not regular.
  if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!overwrite) return WriteResult::Exists;
    if (!S_ISREG(st.st_mode)) {
      error = name + ": exists and is not a regular file";
      return WriteResult::Failed;
    }
  }
  std::string temp;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    temp = ".lzh" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    out = Fd(::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0 && errno != EEXIST) break;
  }
  if (out.get() < 0) {
    error = Errno(name);
    return WriteResult::Failed;
  }
  const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  const bool ok = WriteAll(out.get(), data) && ::futimens(out.get(), times) == 0;
  // Closing can change errno, so the first failure's value is kept. Close is checked too because
  // some write errors surface only there, and Release stops the destructor from closing the number
  // again.
  const int saved = errno;
  const bool closed = ::close(out.Release()) == 0;
  if (!ok || !closed) {
    errno = ok ? errno : saved;
    error = Errno(name);
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return WriteResult::Failed;
  }
  if (::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    error = Errno(name);
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return WriteResult::Failed;
  }
  return WriteResult::Written;
}

}  // namespace host::lzh
