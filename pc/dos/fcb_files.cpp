// INT 21h file control block file calls: open (0Fh), close (10h),
// sequential read and write (14h/15h), create (16h), random read and write
// (21h/22h), file size (23h), set random record (24h) and random block read
// and write (27h/28h). Records are counted in blocks of 128; a read that
// ends inside a record pads it with zeros. AL answers: 00h done, 01h end of
// file (or, writing, the disk full), 02h the records would not fit in the
// rest of the DTA's segment, 03h a partial record at the end of the file;
// open, close, create and file size answer 00h or FFh. The character
// devices open by their names too (CON, NUL, PRN, AUX, with any
// extension): their records go to the device, and a read gets what the
// device gives (a line from the console, nothing from the others) padded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "pc/dos/dos.h"
#include "pc/dos/search.h"

namespace pc::dos {

namespace {

using abi::Fcb;

constexpr uint8_t kFcbFailed = 0xFF;
constexpr uint8_t kRecordsDone = 0x00, kEndOfFile = 0x01, kDiskFull = 0x01, kDtaWrap = 0x02, kPartial = 0x03;

// What DOS keeps in an open FCB's reserved bytes: a mark, the slot of its
// file and the slot's tag (a slot reused for another file has another tag).
constexpr uint16_t kStateMark = offsetof(Fcb, reserved), kStateSlot = kStateMark + 1, kStateTag = kStateMark + 2;
constexpr uint8_t kOpenMark = 'O';

std::string DrivePath(uint8_t drive, std::string_view padded) {
  return std::string(1, char('A' + drive)) + ":" + FcbFileName(padded);
}

// Devices an FCB may name.
bool FcbDevice(Device d) { return d == Device::Con || d == Device::Nul || d == Device::Prn || d == Device::Aux; }

// The file an FCB names in the current directory of its drive: a file that
// exists (a name with '?' means the first that matches) or a character
// device. False when there is none, or the name is no file's.
bool FindFile(Dos& d, const FcbRef& f, bool writing, Regs& r, uint8_t& drive, std::string& padded, ResolvedPath& p) {
  const std::optional<uint8_t> dr = FcbDrive(d, f.at);
  if (!dr || !FcbName(d.mem(), f.at.Plus(1), true, padded)) return false;
  drive = *dr;
  if (d.CheckDrive(r, drive, writing) != CritOutcome::Proceed) return false;
  if (padded.find('?') != std::string::npos) {
    std::filesystem::path dir;
    if (!CurrentHostDir(d, drive, dir)) return false;
    uint16_t index = 0;
    FoundEntry e;
    if (!MatchFrom(d, drive, ListDirectory(d, drive, dir), padded, f.attribute & 0x06, index, e)) return false;
    padded = PaddedName(e.name);
  }
  if (d.drives().Resolve(DrivePath(drive, padded), d.default_drive, false, p) != DosError::None) return false;
  if (FcbDevice(p.device)) return true;
  return p.exists && !p.is_dir && p.device == Device::None && !p.parts.empty();
}

// Puts a file opened for an FCB into a slot (the least recently used one
// goes when all are taken) and marks the FCB with it.
Dos::FcbFile& Keep(Dos& d, const FcbRef& f, Dos::FcbFile file) {
  size_t slot = 0;
  for (size_t i = 0; i < d.fcb_files.size(); ++i) {
    if (!d.fcb_files[i]) {
      slot = i;
      break;
    }
    if (d.fcb_files[i]->used < d.fcb_files[slot]->used) slot = i;
  }
  if (++d.fcb_tag == 0) d.fcb_tag = 1;
  file.tag = d.fcb_tag;
  file.used = ++d.fcb_clock;
  d.fcb_files[slot] = std::move(file);
  d.mem().Write8(f.at.Plus(kStateMark), kOpenMark);
  d.mem().Write8(f.at.Plus(kStateSlot), uint8_t(slot));
  d.mem().Write16(f.at.Plus(kStateTag), d.fcb_tag);
  return *d.fcb_files[slot];
}

// The slot an FCB holds, while it still holds the file of its name.
std::optional<size_t> SlotOf(Dos& d, const FcbRef& f) {
  const Memory& m = d.mem();
  if (m.Read8(f.at.Plus(kStateMark)) != kOpenMark) return std::nullopt;
  const size_t slot = m.Read8(f.at.Plus(kStateSlot));
  if (slot >= d.fcb_files.size() || !d.fcb_files[slot]) return std::nullopt;
  const Dos::FcbFile& file = *d.fcb_files[slot];
  std::string padded;
  const std::optional<uint8_t> drive = FcbDrive(d, f.at);
  if (file.tag != m.Read16(f.at.Plus(kStateTag)) || !drive || *drive != file.drive ||
      !FcbName(m, f.at.Plus(1), false, padded) || padded != file.name)
    return std::nullopt;
  return slot;
}

// Opens the file of a resolved path for an FCB: for reading and writing
// where it may be written, else for reading.
bool OpenFor(Dos& d, const FcbRef& f, uint8_t drive, const std::string& padded, const ResolvedPath& p,
             Dos::FcbFile*& out) {
  if (p.device != Device::None) {
    Dos::FcbFile device;
    device.drive = drive;
    device.name = padded;
    device.device = p.device;
    device.writable = true;
    out = &Keep(d, f, std::move(device));
    return true;
  }
  const bool writable = !d.ReadOnlyDrive(drive) && !d.ReadOnlyFile(p);
  const int fd = OpenBeneath(d.drives().Root(drive), p.host, writable ? O_RDWR : O_RDONLY);
  if (fd < 0) return false;
  Dos::FcbFile file;
  file.fd = Fd(fd);
  file.drive = drive;
  file.name = padded;
  file.writable = writable;
  out = &Keep(d, f, std::move(file));
  return true;
}

// The open file of an FCB: the one it was opened with while DOS still keeps
// it, else the file of its name, opened again.
Dos::FcbFile* Opened(Dos& d, Regs& r, const FcbRef& f) {
  if (const std::optional<size_t> slot = SlotOf(d, f)) {
    d.fcb_files[*slot]->used = ++d.fcb_clock;
    return &*d.fcb_files[*slot];
  }
  uint8_t drive = 0;
  std::string padded;
  ResolvedPath p;
  Dos::FcbFile* file = nullptr;
  if (!FindFile(d, f, false, r, drive, padded, p) || padded.find('?') != std::string::npos ||
      !OpenFor(d, f, drive, padded, p, file))
    return nullptr;
  return file;
}

// The size, date and time of an open file into its FCB (a device has none).
void StoreFileFields(Dos& d, FarPtr fcb, int fd) {
  struct stat st {};
  uint16_t time = 0, date = 0;
  if (fd >= 0) {
    if (::fstat(fd, &st) != 0) return;
    ToDosTime(st.st_mtime, time, date);
  }
  d.mem().Write32(fcb.Plus(offsetof(Fcb, file_size)), uint32_t(std::min<off_t>(st.st_size, 0x7FFFFFFF)));
  d.mem().Write16(fcb.Plus(offsetof(Fcb, date)), date);
  d.mem().Write16(fcb.Plus(offsetof(Fcb, time)), time);
}

// What open and create set in an FCB besides the file fields.
void StoreOpenFields(Dos& d, FarPtr fcb, uint8_t drive, const std::string& padded, int fd) {
  Memory& m = d.mem();
  m.Write8(fcb, uint8_t(drive + 1));
  for (size_t i = 0; i < 11; ++i) m.Write8(fcb.Plus(int32_t(1 + i)), uint8_t(padded[i]));
  m.Write16(fcb.Plus(offsetof(Fcb, block)), 0);
  m.Write16(fcb.Plus(offsetof(Fcb, record_size)), 128);
  StoreFileFields(d, fcb, fd);
}

// ---- Record numbers --------------------------------------------------------

// The record size; none (0) is taken as 128, and stored so.
uint16_t RecordSize(Memory& m, FarPtr fcb) {
  const FarPtr at = fcb.Plus(offsetof(Fcb, record_size));
  if (m.Read16(at) == 0) m.Write16(at, 128);
  return m.Read16(at);
}

uint32_t CurrentRecord(const Memory& m, FarPtr fcb) {
  return uint32_t(m.Read16(fcb.Plus(offsetof(Fcb, block)))) * 128 +
         m.Read8(fcb.Plus(offsetof(Fcb, record)));
}

void SetCurrentRecord(Memory& m, FarPtr fcb, uint32_t n) {
  m.Write16(fcb.Plus(offsetof(Fcb, block)), uint16_t(n / 128));
  m.Write8(fcb.Plus(offsetof(Fcb, record)), uint8_t(n % 128));
}

// The random record: four bytes for records under 64 bytes, else three.
uint32_t RandomRecord(const Memory& m, FarPtr fcb, uint16_t size) {
  const uint32_t n = m.Read32(fcb.Plus(offsetof(Fcb, random)));
  return size < 64 ? n : n & 0xFFFFFF;
}

void SetRandomRecord(Memory& m, FarPtr fcb, uint16_t size, uint32_t n) {
  const FarPtr at = fcb.Plus(offsetof(Fcb, random));
  if (size < 64) return m.Write32(at, n);
  m.Write16(at, uint16_t(n));
  m.Write8(at.Plus(2), uint8_t(n >> 16));
}

// ---- Transfers ---------------------------------------------------------------

// Whether `bytes` fit in the DTA's segment from its offset on.
bool FitsDta(const Dos& d, uint32_t bytes) { return uint32_t(d.dta.offset) + bytes <= 0x10000; }

// Reads `count` records from record `first` into the DTA; `done` counts
// them, a partial last one (padded with zeros) included.
uint8_t ReadRecords(Dos& d, Regs& r, Dos::FcbFile& f, uint32_t first, uint16_t size, uint16_t count, uint16_t& done) {
  done = 0;
  const uint32_t bytes = uint32_t(size) * count;
  if (!FitsDta(d, bytes)) return kDtaWrap;
  if (bytes == 0) return kRecordsDone;
  std::vector<uint8_t> buf(bytes);
  ssize_t n = 0;
  if (f.device != Device::None) {
    const std::vector<uint8_t> got = d.ReadDevice(r, f.device, uint16_t(std::min<uint32_t>(bytes, 0xFFFF)));
    std::copy(got.begin(), got.end(), buf.begin());
    n = ssize_t(got.size());
  } else {
    if (d.CheckDrive(r, f.drive, false) != CritOutcome::Proceed) return kEndOfFile;
    n = ::pread(f.fd.get(), buf.data(), bytes, off_t(uint64_t(first) * size));
  }
  if (n <= 0) return kEndOfFile;
  done = uint16_t((size_t(n) + size - 1) / size);
  buf.resize(size_t(done) * size);
  std::fill(buf.begin() + n, buf.end(), uint8_t(0));
  d.mem().WriteBytes(d.dta, buf);
  if (size_t(n) == bytes) return kRecordsDone;
  return size_t(n) % size ? kPartial : kEndOfFile;
}

// Writes `count` records from the DTA at record `first`; none sets the
// file's size to where record `first` begins.
uint8_t WriteRecords(Dos& d, Regs& r, FarPtr fcb, Dos::FcbFile& f, uint32_t first, uint16_t size, uint16_t count,
                     uint16_t& done) {
  done = 0;
  const uint32_t bytes = uint32_t(size) * count;
  if (!FitsDta(d, bytes)) return kDtaWrap;
  if (f.device != Device::None) {
    if (d.WriteDevice(r, f.device, d.mem().ReadBytes(d.dta, bytes)) != DosError::None) return kDiskFull;
    done = count;
    return kRecordsDone;
  }
  if (!f.writable || d.CheckDrive(r, f.drive, true) != CritOutcome::Proceed) return kDiskFull;
  if (::lseek(f.fd.get(), off_t(uint64_t(first) * size), SEEK_SET) < 0) return kDiskFull;
  const std::vector<uint8_t> data = d.mem().ReadBytes(d.dta, bytes);
  OpenFile view;
  view.fd = f.fd.get();
  view.drive = f.drive;
  const DosError e = d.WriteFile(view, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  StoreFileFields(d, fcb, f.fd.get());
  if (e != DosError::None) return kDiskFull;
  done = count;
  return kRecordsDone;
}

// ---- The calls -------------------------------------------------------------

// 0Fh: open the file an FCB names (the first match of a name with '?').
void OpenFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  uint8_t drive = 0;
  std::string padded;
  ResolvedPath p;
  Dos::FcbFile* file = nullptr;
  if (!FindFile(d, f, false, r, drive, padded, p) || !OpenFor(d, f, drive, padded, p, file))
    return r.set_al(kFcbFailed);
  StoreOpenFields(d, f.at, drive, padded, file->device == Device::None ? file->fd.get() : -1);
  r.set_al(0);
}

// 16h: create a file (or empty one that exists) and open it; an extended
// FCB's attribute may make it read only.
void CreateFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  const std::optional<uint8_t> drive = FcbDrive(d, f.at);
  std::string padded;
  ResolvedPath p;
  if (drive && !(f.attribute & 0x18) && FcbName(d.mem(), f.at.Plus(1), false, padded) &&
      d.drives().Resolve(DrivePath(*drive, padded), d.default_drive, false, p) == DosError::None &&
      FcbDevice(p.device)) {
    // Creating a device opens it.
    Dos::FcbFile* device = nullptr;
    OpenFor(d, f, *drive, padded, p, device);
    StoreOpenFields(d, f.at, *drive, padded, -1);
    return r.set_al(0);
  }
  if (!drive || (f.attribute & 0x18) || !FcbName(d.mem(), f.at.Plus(1), false, padded) || d.ReadOnlyDrive(*drive) ||
      d.drives().Resolve(DrivePath(*drive, padded), d.default_drive, false, p) != DosError::None ||
      p.device != Device::None || p.is_dir || p.parts.empty() || (p.exists && d.ReadOnlyFile(p)) ||
      d.CheckDrive(r, *drive, true) != CritOutcome::Proceed)
    return r.set_al(kFcbFailed);
  const std::filesystem::path root = d.drives().Root(*drive);
  const int fd = p.exists ? OpenBeneath(root, p.host, O_RDWR | O_TRUNC)
                          : OpenBeneath(root, p.host, O_RDWR | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return r.set_al(kFcbFailed);
  if (f.attribute & 0x01) ::fchmod(fd, 0444);
  Dos::FcbFile file;
  file.fd = Fd(fd);
  file.drive = *drive;
  file.name = padded;
  file.writable = true;
  Keep(d, f, std::move(file));
  StoreOpenFields(d, f.at, *drive, padded, fd);
  r.set_al(0);
}

// 10h: close an FCB's file. One DOS no longer keeps open closes as well,
// as long as its file is there.
void CloseFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  if (const std::optional<size_t> slot = SlotOf(d, f)) {
    if (d.fcb_files[*slot]->device == Device::None) StoreFileFields(d, f.at, d.fcb_files[*slot]->fd.get());
    d.fcb_files[*slot].reset();
    d.mem().Write8(f.at.Plus(kStateMark), 0);
    return r.set_al(0);
  }
  uint8_t drive = 0;
  std::string padded;
  ResolvedPath p;
  r.set_al(FindFile(d, f, false, r, drive, padded, p) ? 0 : kFcbFailed);
}

// 14h/21h/27h read and 15h/22h/28h write records: at the current record
// (which moves on), at the random record (current record set to it), or CX
// of them from the random record (both move past them; CX = records moved).
// A block write of no records sets the file's size.
enum class At { Current, Random, RandomBlock };
enum class Way { Read, Write };

void TransferFcb(Dos& d, Regs& r, At at, Way way) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  Memory& m = d.mem();
  const uint16_t size = RecordSize(m, f.at);
  const uint32_t first = at == At::Current ? CurrentRecord(m, f.at) : RandomRecord(m, f.at, size);
  const uint16_t count = at == At::RandomBlock ? r.cx : 1;
  if (at == At::Random) SetCurrentRecord(m, f.at, first);
  Dos::FcbFile* file = Opened(d, r, f);
  uint16_t done = 0;
  uint8_t al = way == Way::Read ? kEndOfFile : kDiskFull;
  if (file)
    al = way == Way::Read ? ReadRecords(d, r, *file, first, size, count, done)
                          : WriteRecords(d, r, f.at, *file, first, size, count, done);
  if (at == At::Current) SetCurrentRecord(m, f.at, first + done);
  if (at == At::RandomBlock) {
    SetCurrentRecord(m, f.at, first + done);
    SetRandomRecord(m, f.at, size, first + done);
    r.cx = done;
  }
  r.set_al(al);
}

void SequentialRead(Dos& d, Regs& r) { TransferFcb(d, r, At::Current, Way::Read); }
void SequentialWrite(Dos& d, Regs& r) { TransferFcb(d, r, At::Current, Way::Write); }
void RandomRead(Dos& d, Regs& r) { TransferFcb(d, r, At::Random, Way::Read); }
void RandomWrite(Dos& d, Regs& r) { TransferFcb(d, r, At::Random, Way::Write); }
void BlockRead(Dos& d, Regs& r) { TransferFcb(d, r, At::RandomBlock, Way::Read); }
void BlockWrite(Dos& d, Regs& r) { TransferFcb(d, r, At::RandomBlock, Way::Write); }

// 23h: the size of the named file in records of the FCB's size (the last
// partial one counted) into the random record.
void FileSizeFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  uint8_t drive = 0;
  std::string padded;
  ResolvedPath p;
  struct stat st {};
  EntryAt entry;
  if (FindFile(d, f, false, r, drive, padded, p) && p.device != Device::None) {
    SetRandomRecord(d.mem(), f.at, RecordSize(d.mem(), f.at), 0);  // a device holds nothing
    return r.set_al(0);
  }
  if (!FindFile(d, f, false, r, drive, padded, p) || !EntryBeneath(d.drives().Root(drive), p.host, entry) ||
      ::fstatat(entry.dir.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return r.set_al(kFcbFailed);
  const uint16_t size = RecordSize(d.mem(), f.at);
  SetRandomRecord(d.mem(), f.at, size, uint32_t((uint64_t(st.st_size) + size - 1) / size));
  r.set_al(0);
}

// 24h: the random record from the current block and record.
void SetRandomFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  SetRandomRecord(d.mem(), f.at, RecordSize(d.mem(), f.at), CurrentRecord(d.mem(), f.at));
}

}  // namespace

void AddFcbFileServices(ServiceTable& t) {
  t[0x0F] = OpenFcb;
  t[0x10] = CloseFcb;
  t[0x14] = SequentialRead;
  t[0x15] = SequentialWrite;
  t[0x16] = CreateFcb;
  t[0x21] = RandomRead;
  t[0x22] = RandomWrite;
  t[0x23] = FileSizeFcb;
  t[0x24] = SetRandomFcb;
  t[0x27] = BlockRead;
  t[0x28] = BlockWrite;
}

}  // namespace pc::dos
