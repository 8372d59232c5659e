// INT 21h handle services: create, open, close, read, write, seek, delete,
// attributes, device control, duplicate handles, file date and time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "pc/dos/beneath.h"
#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

constexpr uint16_t kInfoCon = 0x80D3, kInfoNul = 0x8084, kInfoPrn = 0xA8C0, kInfoAux = 0x80C0,
                   kInfoEmm = 0xC080;
constexpr uint16_t kInfoClean = 0x0040;  // file not written since it was opened

DosError FromErrno(int e) {
  switch (e) {
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR: return DosError::PathNotFound;
    case EMFILE: case ENFILE: return DosError::TooManyOpenFiles;
    case EROFS: return DosError::WriteProtected;
    case ENOSPC: case EDQUOT: case EFBIG: return DosError::DiskFull;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ELOOP: case EXDEV: return DosError::AccessDenied;
    default: return DosError::GeneralFailure;
  }
}

uint16_t DeviceInfo(Device dev) {
  switch (dev) {
    case Device::Con: return kInfoCon;
    case Device::Nul: return kInfoNul;
    case Device::Prn: return kInfoPrn;
    case Device::Aux: return kInfoAux;
    case Device::Emm: return kInfoEmm;
    default: return 0;
  }
}

// The host status of a resolved path, reached from its drive's root
// without following a link; false and errno when there is none.
bool StatOf(Dos& d, const ResolvedPath& p, struct stat& st) {
  const std::filesystem::path root = d.drives().Root(p.drive);
  if (p.host == root) return ::stat(root.c_str(), &st) == 0;  // the root itself (or a link to it)
  EntryAt at;
  if (!EntryBeneath(root, p.host, at)) return false;
  return ::fstatat(at.dir.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The read-only attribute is the host file's missing owner write permission;
// DOS enforces it whoever runs the PC.
bool ReadOnly(Dos& d, const ResolvedPath& p) {
  struct stat st {};
  return StatOf(d, p, st) && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// One character more than a path may have, so that the drives refuse a
// longer one instead of cutting it.
std::string PathArg(Dos& d, const Regs& r) {
  return d.mem().ReadAsciiz(FarPtr{r.ds, r.dx}, kMaxPathLength + 1);
}

// Gives the new file a handle in the current PSP.
void Install(Dos& d, Regs& r, OpenFile f) {
  const std::optional<uint16_t> h = d.FreeHandle();
  if (!h) {
    if (f.fd >= 0) ::close(f.fd);
    return d.Fail(r, DosError::TooManyOpenFiles);
  }
  f.refs = 1;
  const int sft = d.AddFile(std::move(f));
  if (sft < 0) return d.Fail(r, DosError::TooManyOpenFiles);
  d.SetHandle(d.current_psp(), *h, uint8_t(sft));
  r.ax = *h;
  d.Succeed(r);
}

OpenFile DeviceFile(const ResolvedPath& p, uint8_t mode) {
  OpenFile f;
  f.device = p.device;
  f.mode = mode;
  f.name = p.parts.empty() ? std::string() : p.parts.back();
  f.info = DeviceInfo(p.device);
  return f;
}

// 3Ch and 5Bh: create a file (truncating unless `must_be_new`) with attributes CX.
void CreateFile(Dos& d, Regs& r, bool must_be_new) {
  ResolvedPath p;
  if (DosError e = d.drives().Resolve(PathArg(d, r), d.default_drive, false, p); e != DosError::None)
    return d.Fail(r, e == DosError::InvalidDrive || e == DosError::FileNotFound ? DosError::PathNotFound : e);
  if (p.device != Device::None) return Install(d, r, DeviceFile(p, 2));
  if (p.is_dir || p.parts.empty() || d.ReadOnlyDrive(p.drive)) return d.Fail(r, DosError::AccessDenied);
  if (must_be_new && p.exists) return d.Fail(r, DosError::FileExists);
  if (p.exists && ReadOnly(d, p)) return d.Fail(r, DosError::AccessDenied);
  switch (d.CheckDrive(r, p.drive, true)) {
    case CritOutcome::Proceed: break;
    case CritOutcome::Ignored: return d.Fail(r, DosError::AccessDenied);
    case CritOutcome::Failed: return d.Fail(r, DosError::FailOnInt24);
  }
  // The host path is link-free; a link that appeared behind DOS's back since
  // is not followed (a new name is never created through one).
  const std::filesystem::path root = d.drives().Root(p.drive);
  const int fd = p.exists ? OpenBeneath(root, p.host, O_RDWR | O_TRUNC)
                          : OpenBeneath(root, p.host, O_RDWR | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return d.Fail(r, FromErrno(errno));
  if (r.cx & 0x01) ::fchmod(fd, 0444);
  OpenFile f;
  f.fd = fd;  // entry_size 0: the file is new or was cut to nothing
  f.drive = p.drive;
  f.mode = 2;
  f.name = p.DosPath();
  f.info = uint16_t(p.drive) | kInfoClean;
  Install(d, r, std::move(f));
}

// 3Ch: create or truncate a file.
void Create(Dos& d, Regs& r) { CreateFile(d, r, false); }
// 5Bh: create a new file; an existing one is an error.
void CreateNew(Dos& d, Regs& r) { CreateFile(d, r, true); }

// 5Ah: create a file of a new name in the directory DS:DX names (ending
// in a backslash, or empty for the current one), with attributes CX; the
// name is appended to the string at DS:DX, which has room for it.
void CreateTemporary(Dos& d, Regs& r) {
  const FarPtr at{r.ds, r.dx};
  const std::string given = d.mem().ReadAsciiz(at, kMaxPathLength + 1);
  std::string dir = given;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  if (dir.size() + 8 > kMaxPathLength) return d.Fail(r, DosError::PathNotFound);
  const Regs asked = r;
  // Names in hexadecimal from the clock, the next one while one is taken.
  const uint32_t base = uint32_t(d.machine().Now() * 2654435761u);
  for (uint32_t n = 0; n < 0x100; ++n) {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", base + n * 40503u);
    d.mem().WriteAsciiz(at, dir + name);
    r = asked;
    CreateFile(d, r, true);
    if (!r.cf()) return;
    if (r.ax != uint16_t(DosError::FileExists)) break;
  }
  d.mem().WriteAsciiz(at, given);
}

// 3Dh: open a file with the access mode in AL (bits 0-2; bit 7 = not inherited).
void Open(Dos& d, Regs& r) {
  const uint8_t mode = r.al();
  if ((mode & 0x07) > 2) return d.Fail(r, DosError::InvalidAccess);
  ResolvedPath p;
  if (DosError e = d.drives().Resolve(PathArg(d, r), d.default_drive, false, p); e != DosError::None)
    return d.Fail(r, e == DosError::InvalidDrive ? DosError::PathNotFound : e);
  if (p.device != Device::None) return Install(d, r, DeviceFile(p, mode));
  switch (d.CheckDrive(r, p.drive, false)) {
    case CritOutcome::Proceed: break;
    case CritOutcome::Ignored: return d.Fail(r, DosError::FileNotFound);
    case CritOutcome::Failed: return d.Fail(r, DosError::FailOnInt24);
  }
  if (!p.exists) return d.Fail(r, DosError::FileNotFound);
  if (p.is_dir || p.parts.empty()) return d.Fail(r, DosError::AccessDenied);
  if ((mode & 7) != 0 && (ReadOnly(d, p) || d.ReadOnlyDrive(p.drive)))
    return d.Fail(r, DosError::AccessDenied);
  const int flags = (mode & 7) == 0 ? O_RDONLY : (mode & 7) == 1 ? O_WRONLY : O_RDWR;
  const int fd = OpenBeneath(d.drives().Root(p.drive), p.host, flags);
  if (fd < 0) return d.Fail(r, FromErrno(errno));
  OpenFile f;
  f.fd = fd;
  if (struct stat st {}; ::fstat(fd, &st) == 0)
    f.entry_size = uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
  f.drive = p.drive;
  f.mode = mode;
  f.name = p.DosPath();
  f.info = uint16_t(p.drive) | kInfoClean;
  Install(d, r, std::move(f));
}

// 3Eh: close handle BX.
void Close(Dos& d, Regs& r) {
  if (DosError e = d.CloseHandle(r.bx); e != DosError::None) return d.Fail(r, e);
  d.Succeed(r);
}

// 3Fh: read CX bytes from handle BX to DS:DX; AX = bytes read.
void Read(Dos& d, Regs& r) {
  uint16_t got = 0;
  if (DosError e = d.ReadHandle(r, r.bx, FarPtr{r.ds, r.dx}, r.cx, got); e != DosError::None)
    return d.Fail(r, e);
  r.ax = got;
  d.Succeed(r);
}

// 40h: write CX bytes from DS:DX to handle BX (CX = 0 truncates); AX = bytes written.
void Write(Dos& d, Regs& r) {
  uint16_t put = 0;
  if (DosError e = d.WriteHandle(r, r.bx, FarPtr{r.ds, r.dx}, r.cx, put); e != DosError::None)
    return d.Fail(r, e);
  r.ax = put;
  d.Succeed(r);
}

// 41h: delete a file.
void Delete(Dos& d, Regs& r) {
  ResolvedPath p;
  if (DosError e = d.drives().Resolve(PathArg(d, r), d.default_drive, false, p); e != DosError::None)
    return d.Fail(r, e == DosError::InvalidDrive ? DosError::PathNotFound : e);
  if (p.device != Device::None || p.is_dir || d.ReadOnlyDrive(p.drive))
    return d.Fail(r, DosError::AccessDenied);
  switch (d.CheckDrive(r, p.drive, true)) {
    case CritOutcome::Proceed: break;
    case CritOutcome::Ignored: return d.Fail(r, DosError::AccessDenied);
    case CritOutcome::Failed: return d.Fail(r, DosError::FailOnInt24);
  }
  if (!p.exists) return d.Fail(r, DosError::FileNotFound);
  if (ReadOnly(d, p)) return d.Fail(r, DosError::AccessDenied);
  EntryAt at;  // the entry itself: a link goes, not its target
  if (!EntryBeneath(d.drives().Root(p.drive), p.entry, at) || ::unlinkat(at.dir.get(), at.name.c_str(), 0) != 0)
    return d.Fail(r, FromErrno(errno));
  d.Succeed(r);
}

// 42h: move the file pointer of handle BX by CX:DX from AL (0 start, 1 current, 2 end); DX:AX = new position.
void Seek(Dos& d, Regs& r) {
  const std::optional<int> sft = d.SftOf(r.bx);
  if (!sft) return d.Fail(r, DosError::InvalidHandle);
  if (r.al() > 2) return d.Fail(r, DosError::InvalidFunction);
  OpenFile* f = d.File(*sft);
  if (f->fd < 0) {
    r.ax = r.dx = 0;
    return d.Succeed(r);
  }
  const int32_t offset = int32_t((uint32_t(r.cx) << 16) | r.dx);
  const int whence = r.al() == 0 ? SEEK_SET : r.al() == 1 ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(f->fd, r.al() == 0 ? off_t(uint32_t(offset)) : off_t(offset), whence);
  if (at < 0) return d.Fail(r, DosError::InvalidData);
  r.ax = uint16_t(at);
  r.dx = uint16_t(uint32_t(at) >> 16);
  d.Succeed(r);
}

// 43h: get (AL 0) or set (AL 1) the attributes CX of a file.
void Attributes(Dos& d, Regs& r) {
  if (r.al() > 1) return d.Fail(r, DosError::InvalidFunction);
  ResolvedPath p;
  if (DosError e = d.drives().Resolve(PathArg(d, r), d.default_drive, false, p); e != DosError::None)
    return d.Fail(r, e == DosError::InvalidDrive ? DosError::PathNotFound : e);
  if (p.device != Device::None) return d.Fail(r, DosError::FileNotFound);
  switch (d.CheckDrive(r, p.drive, r.al() == 1)) {
    case CritOutcome::Proceed: break;
    case CritOutcome::Ignored: return d.Fail(r, DosError::FileNotFound);
    case CritOutcome::Failed: return d.Fail(r, DosError::FailOnInt24);
  }
  if (!p.exists) return d.Fail(r, DosError::FileNotFound);
  struct stat st {};
  if (!StatOf(d, p, st)) return d.Fail(r, FromErrno(errno));
  if (r.al() == 0) {
    uint16_t attr = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
    if (!(st.st_mode & S_IWUSR)) attr |= 0x01;
    r.cx = attr;
    r.ax = attr;
    return d.Succeed(r);
  }
  if (p.is_dir || (r.cx & 0x18) || d.ReadOnlyDrive(p.drive)) return d.Fail(r, DosError::AccessDenied);
  const mode_t mode = (r.cx & 0x01) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  // A link (none can be there but by a race) has no mode of its own: refused.
  EntryAt at;
  if (S_ISLNK(st.st_mode)) return d.Fail(r, DosError::AccessDenied);
  if (!EntryBeneath(d.drives().Root(p.drive), p.host, at) || ::fchmodat(at.dir.get(), at.name.c_str(), mode, 0) != 0)
    return d.Fail(r, FromErrno(errno));
  d.Succeed(r);
}

// 44h: device control: 00h/01h device information, 06h/07h input/output
// status, 08h removable media, 09h remote drive, 0Ah remote handle, 0Bh
// sharing retry count, 0Eh/0Fh logical drive map. The control channels
// (02h-05h) and the generic requests (0Ch/0Dh, 10h/11h) are none of these
// devices' and drives': refused as unknown functions.
void Ioctl(Dos& d, Regs& r) {
  const uint8_t al = r.al();
  if (al == 0x08 || al == 0x09 || al == 0x0E || al == 0x0F) {
    const uint8_t drive = r.bl() == 0 ? d.default_drive : uint8_t(r.bl() - 1);
    if (!d.drives().Exists(drive)) return d.Fail(r, DosError::InvalidDrive);
    switch (al) {
      case 0x08: r.ax = 1; break;  // fixed
      case 0x09: r.dx = 0; break;  // local
      default: r.set_al(0); break;  // one letter per drive: no map to get or set
    }
    return d.Succeed(r);
  }
  if (al == 0x0B) return d.Succeed(r);  // host files are not shared: nothing to retry
  if (al == 0x0D || al == 0x11) return d.Unimplemented(r);  // generic requests to a drive
  const std::optional<int> sft = d.SftOf(r.bx);
  if (!sft) return d.Fail(r, DosError::InvalidHandle);
  OpenFile* f = d.File(*sft);
  switch (al) {
    case 0x00: r.dx = f->info; r.ax = f->info; break;
    case 0x01:
      if (r.dh() != 0) return d.Fail(r, DosError::InvalidData);
      if (f->device != Device::None) f->info = uint16_t((f->info & 0xFF00) | (r.dl() | 0x80));
      break;
    case 0x06: {
      bool ready = true;
      if (f->device == Device::Con) ready = !d.con_pending().empty() || d.PeekKey(r).has_value();
      else if (f->device == Device::Aux) ready = false;  // NUL is always ready, with nothing
      else if (f->fd >= 0) {
        const off_t at = ::lseek(f->fd, 0, SEEK_CUR), end = ::lseek(f->fd, 0, SEEK_END);
        ::lseek(f->fd, at, SEEK_SET);
        ready = at < end;
      }
      r.set_al(ready ? 0xFF : 0x00);
      break;
    }
    case 0x07: r.set_al(0xFF); break;
    case 0x0A: r.dx = 0; break;
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x0C: case 0x10: return d.Unimplemented(r);
    default: return d.Fail(r, DosError::InvalidFunction);
  }
  d.Succeed(r);
}

// 45h: duplicate handle BX; AX = new handle.
void Dup(Dos& d, Regs& r) {
  const std::optional<int> sft = d.SftOf(r.bx);
  if (!sft) return d.Fail(r, DosError::InvalidHandle);
  const std::optional<uint16_t> h = d.FreeHandle();
  if (!h) return d.Fail(r, DosError::TooManyOpenFiles);
  d.RetainFile(*sft);
  d.SetHandle(d.current_psp(), *h, uint8_t(*sft));
  r.ax = *h;
  d.Succeed(r);
}

// 46h: make handle CX refer to the file of handle BX (closing CX first).
void ForceDup(Dos& d, Regs& r) {
  const std::optional<int> sft = d.SftOf(r.bx);
  if (!sft) return d.Fail(r, DosError::InvalidHandle);
  if (r.cx >= d.mem().Read16(FarPtr{d.current_psp(), 0x32})) return d.Fail(r, DosError::InvalidHandle);
  if (r.cx == r.bx) return d.Succeed(r);
  if (d.SftOf(r.cx)) d.CloseHandle(r.cx);
  d.RetainFile(*sft);
  d.SetHandle(d.current_psp(), r.cx, uint8_t(*sft));
  d.Succeed(r);
}

void ToDos(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm {};
  localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900 < 1980 ? 1980 : tm.tm_year + 1900;
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

time_t FromDos(uint16_t time, uint16_t date) {
  struct tm tm {};
  tm.tm_year = (date >> 9) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// 57h: get (AL 0: CX time, DX date) or set (AL 1) a file's date and time.
void FileTime(Dos& d, Regs& r) {
  const std::optional<int> sft = d.SftOf(r.bx);
  if (!sft) return d.Fail(r, DosError::InvalidHandle);
  if (r.al() > 1) return d.Fail(r, DosError::InvalidFunction);
  OpenFile* f = d.File(*sft);
  if (f->fd < 0) {
    ToDos(std::time(nullptr), r.cx, r.dx);
    return d.Succeed(r);
  }
  if (r.al() == 0) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return d.Fail(r, FromErrno(errno));
    ToDos(st.st_mtime, r.cx, r.dx);
    return d.Succeed(r);
  }
  const time_t t = FromDos(r.cx, r.dx);
  struct timespec ts[2] = {{t, 0}, {t, 0}};
  if (::futimens(f->fd, ts) != 0) return d.Fail(r, FromErrno(errno));
  d.Succeed(r);
}

}  // namespace

// ---- The system file table and the job file tables ---------------------------

std::optional<int> Dos::SftOf(uint16_t handle) const {
  const pc::Memory& m = mem_const();
  const uint16_t count = m.Read16(FarPtr{current_psp_, 0x32});
  if (handle >= count) return std::nullopt;
  const FarPtr jft = m.ReadFar(FarPtr{current_psp_, 0x34});
  const uint8_t sft = m.Read8(jft.Plus(handle));
  if (sft == kJftFree || sft >= sft_.size() || !sft_[sft]) return std::nullopt;
  return sft;
}

std::optional<uint16_t> Dos::FreeHandle() const {
  const pc::Memory& m = mem_const();
  const uint16_t count = m.Read16(FarPtr{current_psp_, 0x32});
  const FarPtr jft = m.ReadFar(FarPtr{current_psp_, 0x34});
  for (uint16_t h = 0; h < count; ++h)
    if (m.Read8(jft.Plus(h)) == kJftFree) return h;
  return std::nullopt;
}

void Dos::SetHandle(uint16_t psp, uint16_t handle, uint8_t sft) {
  const FarPtr jft = mem().ReadFar(FarPtr{psp, 0x34});
  mem().Write8(jft.Plus(handle), sft);
}

int Dos::AddFile(OpenFile f) {
  for (size_t i = 0; i < sft_.size(); ++i) {
    if (!sft_[i]) {
      sft_[i] = std::move(f);
      return int(i);
    }
  }
  if (f.fd >= 0) ::close(f.fd);
  return -1;
}

DosError Dos::ReleaseFile(int sft) {
  OpenFile* f = File(sft);
  if (!f) return DosError::None;
  if (f->refs > 1) {
    --f->refs;
    return DosError::None;
  }
  // The host may report only now that data did not reach the disk.
  const bool closed = f->fd < 0 || ::close(f->fd) == 0;
  const int err = errno;
  sft_[size_t(sft)].reset();
  return closed ? DosError::None : FromErrno(err);
}

DosError Dos::CloseHandle(uint16_t handle) {
  const std::optional<int> sft = SftOf(handle);
  if (!sft) return DosError::InvalidHandle;
  SetHandle(current_psp_, handle, kJftFree);
  return ReleaseFile(*sft);
}

bool Dos::ReadOnlyFile(const ResolvedPath& p) { return ReadOnly(*this, p); }

bool Dos::ReadOnlyDrive(uint8_t drive) const {
  const DriveConfig* cfg = drives_.Config(drive);
  return cfg && cfg->read_only;
}

uint32_t Dos::EntrySize(uint64_t dev, uint64_t ino, uint64_t size) const {
  for (const std::optional<OpenFile>& f : sft_) {
    struct stat st {};
    if (f && f->fd >= 0 && !(f->info & kInfoClean) && ::fstat(f->fd, &st) == 0 && uint64_t(st.st_dev) == dev &&
        uint64_t(st.st_ino) == ino)
      return f->entry_size;
  }
  return uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

// Writes all of `bytes` at the file's position, or nothing that lasts: a
// full disk (the host's, or the drive's size limit) is an error, and what a
// failed write added to the file is cut off again.
DosError Dos::WriteFile(OpenFile& f, std::string_view bytes) {
  f.info = uint16_t(f.info & ~kInfoClean);
  struct stat st {};
  const off_t at = ::lseek(f.fd, 0, SEEK_CUR);
  if (at < 0 || ::fstat(f.fd, &st) != 0) return DosError::AccessDenied;
  const uint64_t end = uint64_t(at) + bytes.size();
  const uint64_t growth = end > uint64_t(st.st_size) ? end - uint64_t(st.st_size) : 0;
  if (!drives_.HasRoom(f.drive, growth)) return DosError::DiskFull;
  if (bytes.empty()) {
    // Writing nothing sets the file's size to the position.
    return ::ftruncate(f.fd, at) == 0 ? DosError::None : FromErrno(errno);
  }
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (done == bytes.size()) return DosError::None;
  if (uint64_t(at) + done > uint64_t(st.st_size)) (void)!::ftruncate(f.fd, st.st_size);
  ::lseek(f.fd, at, SEEK_SET);
  return FromErrno(err);
}

std::vector<uint8_t> Dos::ReadDevice(Regs& r, Device device, uint16_t count) {
  if (device != Device::Con) return {};
  if (con_pending_.empty()) {
    std::string line;
    ReadLine(r, 126, line, con_template_);
    ConOut(r, '\n');
    con_template_ = line;
    con_pending_ = line + "\r\n";
  }
  const size_t n = std::min<size_t>(count, con_pending_.size());
  std::vector<uint8_t> bytes(con_pending_.begin(), con_pending_.begin() + long(n));
  con_pending_.erase(0, n);
  return bytes;
}

DosError Dos::WriteDevice(Regs& r, Device device, std::span<const uint8_t> bytes) {
  if (device == Device::Con) {
    // Like the console functions, a write to the console looks for Ctrl-C
    // when it is done.
    for (uint8_t c : bytes) ConOut(r, c);
    PollBreak(r);
    return DosError::None;
  }
  // The printer's output lands in the spool folder, when there is one;
  // NUL, AUX and the EMS device take everything and keep nothing.
  if (device == Device::Prn && !config().spool_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config().spool_dir, ec);
    std::ofstream out(config().spool_dir / "PRN.TXT", std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return DosError::GeneralFailure;
  }
  return DosError::None;
}

DosError Dos::ReadHandle(Regs& r, uint16_t handle, FarPtr buf, uint16_t count, uint16_t& got) {
  got = 0;
  const std::optional<int> sft = SftOf(handle);
  if (!sft) return DosError::InvalidHandle;
  OpenFile* f = File(*sft);
  if ((f->mode & 7) == 1) return DosError::AccessDenied;
  std::vector<uint8_t> bytes;
  if (count == 0) return DosError::None;
  if (f->device == Device::Con) {
    bytes = ReadDevice(r, f->device, count);
  } else if (f->fd >= 0) {
    switch (CheckDrive(r, f->drive, false)) {
      case CritOutcome::Proceed: break;
      case CritOutcome::Ignored: return DosError::None;
      case CritOutcome::Failed: return DosError::FailOnInt24;
    }
    bytes.resize(count);
    const ssize_t n = ::read(f->fd, bytes.data(), count);
    if (n < 0) return DosError::GeneralFailure;
    bytes.resize(size_t(n));
  }
  mem().WriteBytes(buf, bytes);
  got = uint16_t(bytes.size());
  return DosError::None;
}

DosError Dos::WriteHandle(Regs& r, uint16_t handle, FarPtr buf, uint16_t count, uint16_t& put) {
  const std::vector<uint8_t> bytes = mem().ReadBytes(buf, count);
  put = 0;
  const std::optional<int> sft = SftOf(handle);
  if (!sft) return DosError::InvalidHandle;
  OpenFile* f = File(*sft);
  if ((f->mode & 7) == 0 && f->device == Device::None) return DosError::AccessDenied;
  if (f->device == Device::Con || f->fd < 0) {
    const DosError e = WriteDevice(r, f->device, bytes);
    if (e == DosError::None) put = count;
    return e;
  }
  switch (CheckDrive(r, f->drive, true)) {
    case CritOutcome::Proceed: break;
    case CritOutcome::Ignored: return DosError::None;
    case CritOutcome::Failed: return DosError::FailOnInt24;
  }
  const DosError e =
      WriteFile(*f, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (e == DosError::None) put = count;
  return e;
}

DosError Dos::WriteHandleBytes(Regs& r, uint16_t handle, std::string_view bytes) {
  const std::optional<int> sft = SftOf(handle);
  if (!sft) return DosError::InvalidHandle;
  OpenFile* f = File(*sft);
  if (f->device == Device::Con) {
    for (char c : bytes) ConOut(r, uint8_t(c));
    return DosError::None;
  }
  if (f->fd < 0) return DosError::None;
  if (CheckDrive(r, f->drive, true) != CritOutcome::Proceed) return DosError::None;
  return bytes.empty() ? DosError::None : WriteFile(*f, bytes);
}

void AddFileServices(ServiceTable& t) {
  t[0x3C] = Create;
  t[0x3D] = Open;
  t[0x3E] = Close;
  t[0x3F] = Read;
  t[0x40] = Write;
  t[0x41] = Delete;
  t[0x42] = Seek;
  t[0x43] = Attributes;
  t[0x44] = Ioctl;
  t[0x45] = Dup;
  t[0x46] = ForceDup;
  t[0x57] = FileTime;
  t[0x5A] = CreateTemporary;
  t[0x5B] = CreateNew;
}

}  // namespace pc::dos
