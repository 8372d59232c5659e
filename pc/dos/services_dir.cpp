// INT 21h directory services: make/remove/change directory, current
// directory, find first/next, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "pc/dos/beneath.h"
#include "pc/dos/dos.h"
#include "pc/dos/search.h"

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

// Layout of the search state a find-first leaves in the DTA.
constexpr uint16_t kDtaDrive = 0, kDtaPattern = 1, kDtaAttr = 12, kDtaNext = 13, kDtaDir = 15;
constexpr uint16_t kDtaFoundAttr = 21, kDtaTime = 22, kDtaDate = 24, kDtaSize = 26, kDtaName = 30;

// One character more than a path may have: the drives refuse a longer one.
std::string Arg(Dos& d, uint16_t seg, uint16_t off) {
  return d.mem().ReadAsciiz(FarPtr{seg, off}, kMaxPathLength + 1);
}

DosError Resolve(Dos& d, const std::string& path, bool wildcards, ResolvedPath& p) {
  const DosError e = d.drives().Resolve(path, d.default_drive, wildcards, p);
  return e == DosError::InvalidDrive ? DosError::PathNotFound : e;
}

// Maps a critical-error outcome to the error a call returns (None = go on).
bool Blocked(Dos& d, Regs& r, uint8_t drive, bool writing, DosError ignored) {
  switch (d.CheckDrive(r, drive, writing)) {
    case CritOutcome::Proceed: return false;
    case CritOutcome::Ignored: d.Fail(r, ignored); return true;
    case CritOutcome::Failed: d.Fail(r, DosError::FailOnInt24); return true;
  }
  return false;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "\\" : "") + parts[i];
  return s;
}

// 39h: make directory DS:DX.
void MakeDir(Dos& d, Regs& r) {
  ResolvedPath p;
  if (DosError e = Resolve(d, Arg(d, r.ds, r.dx), false, p); e != DosError::None)
    return d.Fail(r, e == DosError::FileNotFound ? DosError::PathNotFound : e);
  if (p.exists || p.device != Device::None || d.ReadOnlyDrive(p.drive))
    return d.Fail(r, DosError::AccessDenied);
  // A directory deeper than a current directory can be would be one that
  // no CD reaches and 47h cannot name: refused, as DOS does.
  if (Join(p.parts).size() > kMaxCurrentDirLength) return d.Fail(r, DosError::PathNotFound);
  if (Blocked(d, r, p.drive, true, DosError::AccessDenied)) return;
  EntryAt at;
  if (!EntryBeneath(d.drives().Root(p.drive), p.host, at) || ::mkdirat(at.dir.get(), at.name.c_str(), 0755) != 0)
    return d.Fail(r, DosError::AccessDenied);
  d.Succeed(r);
}

// 3Ah: remove directory DS:DX (empty, not current, not the root).
void RemoveDir(Dos& d, Regs& r) {
  ResolvedPath p;
  if (DosError e = Resolve(d, Arg(d, r.ds, r.dx), false, p); e != DosError::None)
    return d.Fail(r, e == DosError::FileNotFound ? DosError::PathNotFound : e);
  if (!p.exists || !p.is_dir) return d.Fail(r, DosError::PathNotFound);
  if (p.parts.empty() || d.ReadOnlyDrive(p.drive)) return d.Fail(r, DosError::AccessDenied);
  if (Join(p.parts) == d.drives().CurrentDir(p.drive)) return d.Fail(r, DosError::CurrentDirectory);
  if (Blocked(d, r, p.drive, true, DosError::AccessDenied)) return;
  EntryAt at;
  if (!EntryBeneath(d.drives().Root(p.drive), p.host, at) ||
      ::unlinkat(at.dir.get(), at.name.c_str(), AT_REMOVEDIR) != 0)
    return d.Fail(r, DosError::AccessDenied);
  d.Succeed(r);
}

// 3Bh: change the current directory of a drive to DS:DX.
void ChangeDir(Dos& d, Regs& r) {
  ResolvedPath p;
  if (DosError e = Resolve(d, Arg(d, r.ds, r.dx), false, p); e != DosError::None)
    return d.Fail(r, e == DosError::FileNotFound ? DosError::PathNotFound : e);
  if (Blocked(d, r, p.drive, false, DosError::PathNotFound)) return;
  if (!p.exists || !p.is_dir) return d.Fail(r, DosError::PathNotFound);
  // DOS keeps 63 characters of current directory; a deeper one is refused
  // rather than reported wrongly by 47h.
  std::string dir = Join(p.parts);
  if (dir.size() > kMaxCurrentDirLength) return d.Fail(r, DosError::PathNotFound);
  d.drives().SetCurrentDir(p.drive, std::move(dir));
  d.Succeed(r);
}

// 47h: current directory of drive DL (0 = default) into DS:SI, without drive and leading backslash.
void CurrentDir(Dos& d, Regs& r) {
  const uint8_t drive = r.dl() == 0 ? d.default_drive : uint8_t(r.dl() - 1);
  if (!d.drives().Exists(drive)) return d.Fail(r, DosError::InvalidDrive);
  d.mem().WriteAsciiz(FarPtr{r.ds, r.si}, d.drives().CurrentDir(drive).substr(0, kMaxCurrentDirLength));
  r.ax = 0x0100;
  d.Succeed(r);
}

// Fills the DTA with the first match at or after `index`; false when none is left.
bool SearchFrom(Dos& d, FarPtr dta, uint16_t index) {
  Memory& m = d.mem();
  std::string pattern;
  for (int i = 0; i < 11; ++i) pattern += char(m.Read8(dta.Plus(kDtaPattern + i)));
  FoundEntry f;
  if (!NextMatch(d, m.Read8(dta.Plus(kDtaDrive)), m.Read16(dta.Plus(kDtaDir)), pattern, m.Read8(dta.Plus(kDtaAttr)),
                 index, f))
    return false;
  m.Write8(dta.Plus(kDtaFoundAttr), f.attribute);
  m.Write16(dta.Plus(kDtaTime), f.time);
  m.Write16(dta.Plus(kDtaDate), f.date);
  m.Write32(dta.Plus(kDtaSize), f.size);
  m.Fill(dta.Plus(kDtaName), 13, 0);
  m.WriteAsciiz(dta.Plus(kDtaName), f.name);
  m.Write16(dta.Plus(kDtaNext), index);
  return true;
}

// 4Eh: find the first file matching DS:DX with attributes CX; the result goes to the DTA.
void FindFirst(Dos& d, Regs& r) {
  ResolvedPath p;
  if (DosError e = Resolve(d, Arg(d, r.ds, r.dx), true, p); e != DosError::None) return d.Fail(r, e);
  if (Blocked(d, r, p.drive, false, DosError::NoMoreFiles)) return;
  if (p.parts.empty() || p.device != Device::None) return d.Fail(r, DosError::NoMoreFiles);
  fs::path dir;
  std::vector<std::string> dirs(p.parts.begin(), p.parts.end() - 1);
  if (DosError e = d.drives().HostDir(p.drive, dirs, dir); e != DosError::None) return d.Fail(r, e);
  const uint16_t id = BeginSearch(d, p.drive, dir);
  const std::string& last = p.parts.back();
  const size_t dot = last.find('.');
  std::string base = last.substr(0, dot), ext = dot == std::string::npos ? "" : last.substr(dot + 1);
  std::string fcb(11, ' ');
  auto fill = [&](const std::string& part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) fcb[at + j] = '?';
        return;
      }
      fcb[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  const FarPtr dta = d.dta;
  d.mem().Write8(dta.Plus(kDtaDrive), p.drive);
  for (int i = 0; i < 11; ++i) d.mem().Write8(dta.Plus(kDtaPattern + i), uint8_t(fcb[size_t(i)]));
  d.mem().Write8(dta.Plus(kDtaAttr), uint8_t(r.cx));
  d.mem().Write16(dta.Plus(kDtaDir), id);
  if (!SearchFrom(d, dta, 0)) return d.Fail(r, DosError::NoMoreFiles);
  r.ax = 0;
  d.Succeed(r);
}

// 4Fh: find the next file of the search in the DTA.
void FindNext(Dos& d, Regs& r) {
  const FarPtr dta = d.dta;
  if (!SearchFrom(d, dta, d.mem().Read16(dta.Plus(kDtaNext)))) return d.Fail(r, DosError::NoMoreFiles);
  r.ax = 0;
  d.Succeed(r);
}

// 56h: rename DS:DX to ES:DI (same drive; the new name must not exist).
void Rename(Dos& d, Regs& r) {
  ResolvedPath from, to;
  if (DosError e = Resolve(d, Arg(d, r.ds, r.dx), false, from); e != DosError::None) return d.Fail(r, e);
  if (DosError e = Resolve(d, Arg(d, r.es, r.di), false, to); e != DosError::None)
    return d.Fail(r, e == DosError::FileNotFound ? DosError::AccessDenied : e);
  if (from.device != Device::None || to.device != Device::None) return d.Fail(r, DosError::AccessDenied);
  if (from.drive != to.drive) return d.Fail(r, DosError::NotSameDevice);
  if (d.ReadOnlyDrive(from.drive)) return d.Fail(r, DosError::AccessDenied);
  if (Blocked(d, r, from.drive, true, DosError::AccessDenied)) return;
  if (!from.exists) return d.Fail(r, DosError::FileNotFound);
  if (from.parts.empty() || to.parts.empty()) return d.Fail(r, DosError::AccessDenied);
  if (to.exists && to.entry != from.entry) return d.Fail(r, DosError::AccessDenied);
  // The entries themselves: a link is renamed, not its target.
  const fs::path root = d.drives().Root(from.drive);
  EntryAt src, dst;
  if (!EntryBeneath(root, from.entry, src) || !EntryBeneath(root, to.entry, dst) ||
      ::renameat(src.dir.get(), src.name.c_str(), dst.dir.get(), dst.name.c_str()) != 0)
    return d.Fail(r, DosError::AccessDenied);
  d.Succeed(r);
}

}  // namespace

void AddDirServices(ServiceTable& t) {
  t[0x39] = MakeDir;
  t[0x3A] = RemoveDir;
  t[0x3B] = ChangeDir;
  t[0x47] = CurrentDir;
  t[0x4E] = FindFirst;
  t[0x4F] = FindNext;
  t[0x56] = Rename;
}

}  // namespace pc::dos
