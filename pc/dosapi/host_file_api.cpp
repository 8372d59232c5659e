/*
 * Carries out the FileApi calls on host files and streams and turns errno into DOS error codes.
 * Names first go through Resolve, which finds an existing entry whatever its case. Create writes
 * to a temporary file beside the target; Close moves it into place, while Discard and the
 * destructor remove it. Open files are kept by handle in files_, with bytes gathered for writing
 * or read ahead, so Read, Seek and Close must settle these before they rely on the descriptor's
 * position. Console output flushes the other stream first, to keep the two in order.
 */
#include "pc/dosapi/host_file_api.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace pc::dosapi {

namespace {

constexpr uint8_t kEsc = 0x1B, kCtrlC = 0x03;
constexpr int kSequenceWaitMs = 30;  // the rest of a function key's sequence comes within this
constexpr size_t kReadAhead = 64 * 1024;  // what a file opened for reading is read in
constexpr uint64_t kGatherBlock = 1 << 20;  // gathered writes end at multiples of this

// ENOENT counts as a missing file here; Create, where it means a missing folder, handles it before
// coming here. Codes with no case of their own become GeneralFailure.
DosError FromErrno(int e) {
  switch (e) {
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a link where no link is followed
    case EEXIST: return DosError::AccessDenied;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EROFS: return DosError::WriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosError::DiskFull;
    default: return DosError::GeneralFailure;
  }
}

// Changes ASCII letters only and ignores the locale, so names with other letters match only when
// those bytes are equal.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder `dir` ("" for the current one) named `part` without
// regard to case; `part` itself when none is.
std::string MatchEntry(const std::string& dir, const std::string& part) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // A folder that cannot be read leaves the name as typed, and the later open or create reports
  // the error.
  if (!d) return part;
  std::string found = part;
  while (const dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, part)) {
      // The first match in folder order wins, which matters only when entries differ in nothing
      // but case.
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

// Remembers where a name was found, under its upper-case form, so that it leads to the same path
// after the file is gone. If "readme.txt" was found as ReadMe.txt and then deleted, creating
// "README.TXT" gives ReadMe.txt again.
std::string HostFileApi::Resolve(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = c == '\\' ? '/' : Upper(c);
  std::string path = FindPath(name);
  if (Exists(path)) found_[key] = path;
  else if (auto it = found_.find(key); it != found_.end()) path = it->second;
  return path;
}

std::string HostFileApi::FindPath(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  // The spelling as typed is tried first, so an exact match beats one that differs in case.
  if (path.empty() || Exists(path)) return path;
  std::string done = path[0] == '/' ? "/" : "";
  size_t at = done.size();
  for (;;) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    // Each part is looked up in the folder built so far: "SRC\MAIN.C" becomes src/Main.c if those
    // entries exist. A part found nowhere keeps its typed case, which is how a new file gets its
    // name.
    if (!part.empty() && part != "." && part != ".." && !Exists(done + part)) done += MatchEntry(done, part);
    else done += part;
    if (end == path.size()) break;
    done += '/';
    at = end + 1;
  }
  return done;
}

HostFileApi::~HostFileApi() {
  std::fflush(out_);
  // Files still open here were never finished: gathered bytes are not written and the temporary
  // file goes, so the target name keeps what it had.
  for (auto& [h, f] : files_) {
    ::close(f.fd);
    if (!f.temp_path.empty()) ::unlink(f.temp_path.c_str());
  }
}

DosError HostFileApi::Create(std::string_view name, Handle& h) {
  const std::string final_path = Resolve(name);
  struct stat st;
  // A link is seen as itself, not as its target; Close later replaces the link and leaves the
  // target alone.
  const bool exists = ::lstat(final_path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  const size_t slash = final_path.rfind('/');
  // Keeps the closing slash, so the temporary file lands in the target's own folder. The rename in
  // Close needs both names on one file system.
  const std::string dir = slash == std::string::npos ? "" : final_path.substr(0, slash + 1);
  const std::string base = final_path.substr(dir.size());
  if (base.empty()) return DosError::PathNotFound;
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    // For out/A.TXT, process 4321 and counter 7 this gives out/.A.TXT.4321-7.
    const std::string temp =
        dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(next_temp_++);
    // O_EXCL refuses a name that is already there, a link included; the loop then tries the next
    // counter value.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno == ENOENT ? DosError::PathNotFound : FromErrno(errno);  // no such folder
    }
    if (exists && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);  // the file it replaces
    h = next_++;
    File& f = files_[h];
    f.fd = fd;
    f.final_path = final_path;
    f.temp_path = temp;
    f.gather = gather_;
    return DosError::None;
  }
  return DosError::AccessDenied;
}

DosError HostFileApi::Open(std::string_view name, OpenMode mode, Handle& h) {
  const std::string path = Resolve(name);
  struct stat st;
  // A plain open for reading would succeed on a folder, so folders are refused beforehand.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  // Reading follows links as the user's own paths do; writing never does.
  const int flags = mode == OpenMode::Read    ? O_RDONLY
                    : mode == OpenMode::Write ? O_WRONLY | O_NOFOLLOW
                                              : O_RDWR | O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  h = next_++;
  File& f = files_[h];
  f.fd = fd;
  // Turns on the read-ahead in Read. A file that is also written must not have it, because its
  // descriptor would stand past the place the program has reached.
  f.read_only = mode == OpenMode::Read;
  return DosError::None;
}

DosError HostFileApi::Close(Handle h) {
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  // The entry leaves the table first, so the handle is gone even when a later step fails.
  File f = std::move(it->second);
  files_.erase(it);
  const bool passed_on = PassOn(f);
  // Closing may change errno, so the error of the write is saved before it.
  const int write_errno = errno;
  // close stands first in the condition so that the descriptor is released even after a failed
  // write.
  const bool closed = ::close(f.fd) == 0 && passed_on;
  const int close_errno = passed_on ? errno : write_errno;
  if (f.temp_path.empty()) return closed ? DosError::None : FromErrno(close_errno);
  // The data is incomplete, so the temporary file is dropped and an earlier file under the final
  // name stays.
  if (!closed) {
    ::unlink(f.temp_path.c_str());
    return FromErrno(close_errno);
  }
  // Over an existing file the two names are exchanged and the earlier file,
  // now under the temporary name, is removed: a rename over it makes the
  // file system start writing the new data out and drop the old file's
  // pages inside the rename (tens of milliseconds for a large help file).
  // Either way the name holds the old file or the new one, never neither.
  struct stat st;
  if (::lstat(f.final_path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
      ::renameat2(AT_FDCWD, f.temp_path.c_str(), AT_FDCWD, f.final_path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(f.temp_path.c_str());
    return DosError::None;
  }
  // Reached when there is no earlier file or the file system cannot exchange names.
  if (::rename(f.temp_path.c_str(), f.final_path.c_str()) != 0) {
    const int e = errno;
    ::unlink(f.temp_path.c_str());
    return FromErrno(e);
  }
  return DosError::None;
}

// Writes the gathered bytes that lie before file offset `upto` and keeps the rest. `upto` must not
// lie before gathered_at, since the difference is unsigned. On failure errno holds the reason for
// the caller.
bool HostFileApi::PassOn(File& f, uint64_t upto) {
  const size_t n = size_t(std::min<uint64_t>(f.gathered.size(), upto - f.gathered_at));
  for (size_t done = 0; done < n;) {
    const ssize_t put = ::write(f.fd, f.gathered.data() + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing sets no errno, yet callers build their error code from it.
      if (put == 0) errno = ENOSPC;
      f.gathered.clear();
      return false;
    }
    done += size_t(put);
  }
  f.gathered.erase(f.gathered.begin(), f.gathered.begin() + std::ptrdiff_t(n));
  f.gathered_at += n;
  return true;
}

DosError HostFileApi::Read(Handle h, std::span<uint8_t> buf, uint16_t& got) {
  got = 0;
  if (h == kStdin) {
    std::fflush(out_);  // a prompt shows before the read
    const size_t n = std::fread(buf.data(), 1, std::min<size_t>(buf.size(), 0xFFFF), in_);
    got = uint16_t(n);
    // End of input is not an error: it gives got = 0 and None.
    return n == 0 && std::ferror(in_) ? DosError::GeneralFailure : DosError::None;
  }
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  File& f = it->second;
  // Gathered bytes must reach the file first, or the read would start at the wrong place.
  if (!PassOn(f)) return FromErrno(errno);
  const size_t want = std::min<size_t>(buf.size(), 0xFFFF);
  size_t done = 0;
  while (done < want) {
    if (f.ahead_pos < f.ahead.size()) {
      const size_t n = std::min(want - done, f.ahead.size() - f.ahead_pos);
      std::copy_n(f.ahead.begin() + std::ptrdiff_t(f.ahead_pos), n, buf.begin() + std::ptrdiff_t(done));
      f.ahead_pos += n;
      done += n;
      continue;
    }
    // A small read of a file opened for reading fills the read-ahead.
    const bool ahead = f.read_only && want - done < kReadAhead;
    // One call asks for at most 65535 bytes, just under kReadAhead, so files opened read-only
    // always go this way; the direct read serves the others.
    if (ahead) {
      f.ahead.resize(kReadAhead);
      f.ahead_pos = 0;
    }
    const ssize_t n = ahead ? ::read(f.fd, f.ahead.data(), kReadAhead) : ::read(f.fd, buf.data() + done, want - done);
    // Saved at once, before the resize below can disturb it.
    const int e = errno;
    // Cut to what really arrived, so that the filler bytes of the resize are never given out.
    if (ahead) f.ahead.resize(n > 0 ? size_t(n) : 0);
    if (n < 0 && e == EINTR) continue;
    if (n < 0) {
      got = uint16_t(done);
      return FromErrno(e);
    }
    if (n == 0) break;
    // Bytes read ahead are not counted here; the next turn of the loop copies them out and counts
    // them.
    if (!ahead) done += size_t(n);
  }
  got = uint16_t(done);
  return DosError::None;
}

DosError HostFileApi::Write(Handle h, std::span<const uint8_t> buf, uint16_t& put) {
  put = 0;
  const size_t want = std::min<size_t>(buf.size(), 0xFFFF);
  if (h == kStdout || h == kStderr) {
    std::FILE* f = h == kStdout ? out_ : err_;
    // The other stream is flushed first so that output and error text appear in the order written.
    std::fflush(h == kStdout ? err_ : out_);
    put = uint16_t(std::fwrite(buf.data(), 1, want, f));
    return std::fflush(f) == 0 && put == want ? DosError::None : FromErrno(errno);
  }
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  File& f = it->second;
  if (f.gather) {
    // With nothing gathered the descriptor's position is the true one and is asked for again, as a
    // seek or read may have moved it.
    if (f.gathered.empty()) {
      const off_t at = ::lseek(f.fd, 0, SEEK_CUR);
      if (at < 0) return FromErrno(errno);
      f.gathered_at = uint64_t(at);
      // Less than one block stays gathered between calls and a call adds at most 65535 bytes, so
      // the buffer need not grow.
      f.gathered.reserve(kGatherBlock + 0x10000);
    }
    f.gathered.insert(f.gathered.end(), buf.begin(), buf.begin() + std::ptrdiff_t(want));
    const uint64_t end = f.gathered_at + f.gathered.size();
    // Writes out up to the last block boundary reached. With 60000 bytes gathered from offset
    // 1000000, the end is 1060000 and the boundary 1048576: 48576 bytes go out and 11424 stay.
    if (end / kGatherBlock > f.gathered_at / kGatherBlock && !PassOn(f, end / kGatherBlock * kGatherBlock))
      return FromErrno(errno);
    put = uint16_t(want);
    return DosError::None;
  }
  size_t done = 0;
  while (done < want) {
    // The system may take only part of the data, so the loop goes on with the rest.
    const ssize_t n = ::write(f.fd, buf.data() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      put = uint16_t(done);
      return n < 0 ? FromErrno(errno) : DosError::DiskFull;
    }
    done += size_t(n);
  }
  put = uint16_t(done);
  return DosError::None;
}

DosError HostFileApi::Delete(std::string_view name) {
  const std::string path = Resolve(name);
  struct stat st;
  // A link to a folder passes this test, and the unlink below removes the link itself.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosError::AccessDenied;
  if (::unlink(path.c_str()) != 0) return FromErrno(errno);
  return DosError::None;
}

DosError HostFileApi::Seek(Handle h, int32_t offset, SeekFrom from, uint32_t& pos) {
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  File& f = it->second;
  // Seeking from the end must count the gathered bytes, and they belong at the old position.
  if (!PassOn(f)) return FromErrno(errno);
  const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  // The descriptor stands past the bytes read ahead and not given out yet.
  const off_t unread = off_t(f.ahead.size() - f.ahead_pos);
  f.ahead.clear();
  f.ahead_pos = 0;
  // After 65536 bytes read ahead and 100 given out, 65436 are unread; a seek by 0 from the current
  // place goes back by that many and lands on 100.
  const off_t at = ::lseek(f.fd, off_t(offset) - (whence == SEEK_CUR ? unread : 0), whence);
  // A position that does not fit into 32 bits is refused and `pos` stays unchanged.
  if (at < 0 || at > off_t(0xFFFFFFFF)) return DosError::InvalidData;
  pos = uint32_t(at);
  return DosError::None;
}

DosError HostFileApi::GetAttributes(std::string_view name, uint16_t& attr) {
  struct stat st;
  if (::stat(Resolve(name).c_str(), &st) != 0) return FromErrno(errno);
  // DOS attribute bits: 10h directory, 20h archive, 01h read-only. The last comes from the owner's
  // write permission, whoever runs the program.
  attr = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if (!(st.st_mode & S_IWUSR)) attr |= 0x01;
  return DosError::None;
}

DosError HostFileApi::Rename(std::string_view from, std::string_view to) {
  const std::string src = Resolve(from), dst = Resolve(to);
  if (!Exists(src)) return DosError::FileNotFound;
  // The host's rename would replace the file silently. As Resolve ignores case, a new name that
  // differs only in case finds the file itself and is refused too.
  if (Exists(dst)) return DosError::AccessDenied;  // DOS never replaces a file
  if (::rename(src.c_str(), dst.c_str()) != 0) return FromErrno(errno);
  return DosError::None;
}

DosError HostFileApi::CurrentDirectory(uint8_t, std::string& dir) {
  dir.clear();  // host names are relative to the host's current directory
  return DosError::None;
}

DosError HostFileApi::Discard(Handle h, std::string_view name) {
  auto it = files_.find(h);
  if (it == files_.end()) return DosError::InvalidHandle;
  // Gathered bytes vanish with this record, without being written.
  const File f = std::move(it->second);
  files_.erase(it);
  ::close(f.fd);
  if (!f.temp_path.empty()) {
    ::unlink(f.temp_path.c_str());  // the earlier file of that name is untouched
    return DosError::None;
  }
  // A file opened without a temporary copy is really deleted, as on DOS.
  return Delete(name);
}

bool HostFileApi::SameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  return ::stat(Resolve(a).c_str(), &sa) == 0 && ::stat(Resolve(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool HostFileApi::Interactive(std::FILE* f) {
  // A negative value means not asked yet; the answer is then kept for later calls. `f` must be
  // out_ or err_.
  int& known = f == out_ ? out_tty_ : err_tty_;
  if (known < 0) known = ::isatty(::fileno(f)) ? 1 : 0;
  return known == 1;
}

void HostFileApi::WriteText(std::FILE* f, std::string_view text) {
  bool& other_unflushed = f == out_ ? err_unflushed_ : out_unflushed_;
  // Flushes the other stream only when it holds text, which keeps the order without a flush on
  // every call.
  if (other_unflushed) std::fflush(f == out_ ? err_ : out_);
  other_unflushed = false;
  if (text.find('\r') == std::string_view::npos) {
    std::fwrite(text.data(), 1, text.size(), f);
  } else {
    std::string lf;
    lf.reserve(text.size());
    // A carriage return right before a line end goes (a terminal returns the
    // cursor at each line end anyway).
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        // "50%\r\r\n" is written as "50%\n", but a carriage return with no line end behind it
        // stays, so a count can still be redrawn in place.
        const size_t next = text.find_first_not_of('\r', i);
        if (next != std::string_view::npos && text[next] == '\n') {
          i = next - 1;
          continue;
        }
      }
      lf.push_back(text[i]);
    }
    std::fwrite(lf.data(), 1, lf.size(), f);
  }
  // A terminal shows the text at once; for a pipe or file it stays buffered and is marked for the
  // next switch of streams.
  if (Interactive(f)) std::fflush(f);
  else (f == out_ ? out_unflushed_ : err_unflushed_) = true;
}

void HostFileApi::WriteStdout(std::string_view text) { WriteText(out_, text); }

void HostFileApi::WriteReport(std::string_view text) { WriteText(err_, text); }

std::optional<uint8_t> HostFileApi::ReadKey() {
  std::fflush(out_);
  const int c = std::fgetc(in_);
  if (c == EOF) return std::nullopt;
  return uint8_t(c);
}

std::optional<uint8_t> HostFileApi::ReadConsoleKey() {
  std::fflush(out_);
  const int fd = ::fileno(in_);
  termios saved;
  if (fd < 0 || !::isatty(fd) || ::tcgetattr(fd, &saved) != 0) return std::nullopt;
  termios raw = saved;
  // Without ICANON a key arrives without Enter. Without ISIG Ctrl-C arrives as a byte; as a signal
  // it could end the program before the terminal settings are restored.
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
  // The read waits for one byte, with no time limit.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);
  uint8_t c = 0;
  std::optional<uint8_t> key;
  if (::read(fd, &c, 1) == 1) {
    // Ctrl-C is reported as Esc, so callers have one key to check for giving up.
    key = c == kCtrlC ? kEsc : c;
    // Esc followed at once by more bytes is a function key's sequence.
    pollfd p{fd, POLLIN, 0};
    // The up arrow, often sent as 1Bh 5Bh 41h, is reported as 0. Esc pressed alone brings nothing
    // more within the wait and stays 1Bh.
    if (c == kEsc && ::poll(&p, 1, kSequenceWaitMs) > 0) {
      key = 0x00;
      uint8_t rest[16];
      // Takes the rest of the sequence, or the next call would return its bytes as separate keys.
      while (::poll(&p, 1, 0) > 0 && ::read(fd, rest, sizeof rest) > 0) {
      }
    }
  }
  ::tcsetattr(fd, TCSANOW, &saved);
  return key;
}

}  // namespace pc::dosapi
