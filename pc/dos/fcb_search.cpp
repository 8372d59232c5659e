// INT 21h file control block directory calls: find first and next
// (11h/12h), delete (13h) and rename (17h), all in the current directory
// of the FCB's drive, with '?' matching any character of a name. An
// extended FCB's attribute admits directories (10h) to the search and to
// rename; the DTA then gets an extended FCB too. AL is 00h or FFh.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include "pc/dos/dos.h"
#include "pc/dos/search.h"

namespace pc::dos {

namespace {

using abi::Fcb;

constexpr uint8_t kFcbFailed = 0xFF;

// What a search leaves in its FCB's reserved bytes: a mark, the search's
// listing and the entry after the last one found.
constexpr uint16_t kStateMark = offsetof(Fcb, reserved), kStateList = kStateMark + 1, kStateNext = kStateMark + 3;
constexpr uint8_t kSearchMark = 'S';

// The drive, pattern and directory of a search FCB.
bool SearchOf(Dos& d, Regs& r, const FcbRef& f, bool writing, uint8_t& drive, std::string& pattern,
              std::filesystem::path& dir) {
  const std::optional<uint8_t> dr = FcbDrive(d, f.at);
  if (!dr || !FcbName(d.mem(), f.at.Plus(1), true, pattern)) return false;
  drive = *dr;
  if (writing && d.ReadOnlyDrive(drive)) return false;
  return d.CheckDrive(r, drive, writing) == CritOutcome::Proceed && CurrentHostDir(d, drive, dir);
}

// The entry found into the DTA: drive byte and directory entry, behind an
// extended FCB's header when the search FCB was one.
void StoreFound(Dos& d, const FcbRef& f, uint8_t drive, const FoundEntry& e) {
  Memory& m = d.mem();
  FarPtr out = d.dta;
  if (f.extended) {
    m.Write8(out, abi::kExtendedFcb);
    m.Fill(out.Plus(1), 5, 0);
    m.Write8(out.Plus(offsetof(abi::ExtendedFcbHeader, attribute)), f.attribute);
    out = out.Plus(sizeof(abi::ExtendedFcbHeader));
  }
  m.Write8(out, uint8_t(drive + 1));
  const FarPtr entry = out.Plus(1);
  const std::string padded = PaddedName(e.name);
  for (size_t i = 0; i < 11; ++i) m.Write8(entry.Plus(int32_t(i)), uint8_t(padded[i]));
  m.Write8(entry.Plus(0x0B), e.attribute);
  m.Fill(entry.Plus(0x0C), 10, 0);
  m.Write16(entry.Plus(0x16), e.time);
  m.Write16(entry.Plus(0x18), e.date);
  m.Write16(entry.Plus(0x1A), 0);  // no clusters on a host drive
  m.Write32(entry.Plus(0x1C), e.size);
}

// 11h: the first entry matching the FCB's name in the current directory.
void FindFirstFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  uint8_t drive = 0;
  std::string pattern;
  std::filesystem::path dir;
  if (!SearchOf(d, r, f, false, drive, pattern, dir)) return r.set_al(kFcbFailed);
  const uint16_t id = BeginSearch(d, drive, dir);
  uint16_t next = 0;
  FoundEntry e;
  d.mem().Write8(f.at.Plus(kStateMark), kSearchMark);
  d.mem().Write16(f.at.Plus(kStateList), id);
  if (!NextMatch(d, drive, id, pattern, f.attribute, next, e)) {
    d.mem().Write16(f.at.Plus(kStateNext), next);
    return r.set_al(kFcbFailed);
  }
  d.mem().Write16(f.at.Plus(kStateNext), next);
  StoreFound(d, f, drive, e);
  r.set_al(0);
}

// 12h: the next entry of the search its FCB holds.
void FindNextFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  const std::optional<uint8_t> drive = FcbDrive(d, f.at);
  std::string pattern;
  if (!drive || d.mem().Read8(f.at.Plus(kStateMark)) != kSearchMark ||
      !FcbName(d.mem(), f.at.Plus(1), true, pattern))
    return r.set_al(kFcbFailed);
  uint16_t next = d.mem().Read16(f.at.Plus(kStateNext));
  FoundEntry e;
  if (!NextMatch(d, *drive, d.mem().Read16(f.at.Plus(kStateList)), pattern, f.attribute, next, e))
    return r.set_al(kFcbFailed);
  d.mem().Write16(f.at.Plus(kStateNext), next);
  StoreFound(d, f, *drive, e);
  r.set_al(0);
}

// 13h: delete every file matching the FCB's name (read-only ones stay);
// FFh when none went.
void DeleteFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  uint8_t drive = 0;
  std::string pattern;
  std::filesystem::path dir;
  if (!SearchOf(d, r, f, true, drive, pattern, dir)) return r.set_al(kFcbFailed);
  const std::vector<Dos::SearchEntry> list = ListDirectory(d, drive, dir);
  int deleted = 0;
  uint16_t index = 0;
  FoundEntry e;
  while (MatchFrom(d, drive, list, pattern, f.attribute & 0x06, index, e)) {
    ResolvedPath p;
    EntryAt at;
    if (d.drives().Resolve(std::string(1, char('A' + drive)) + ":" + e.name, d.default_drive, false, p) !=
            DosError::None ||
        !p.exists || p.is_dir || d.ReadOnlyFile(p) || !EntryBeneath(d.drives().Root(drive), p.entry, at) ||
        ::unlinkat(at.dir.get(), at.name.c_str(), 0) != 0)
      continue;
    ++deleted;
  }
  r.set_al(deleted ? 0 : kFcbFailed);
}

// 17h: rename every entry matching the old name (offset 01h) to the new
// name (offset 11h), where '?' keeps the old name's character. FFh when
// nothing matched, or at the first new name that is taken or no name.
void RenameFcb(Dos& d, Regs& r) {
  const FcbRef f = FcbAt(d.mem(), FarPtr{r.ds, r.dx});
  uint8_t drive = 0;
  std::string pattern, wanted;
  std::filesystem::path dir;
  if (!SearchOf(d, r, f, true, drive, pattern, dir) ||
      !FcbName(d.mem(), f.at.Plus(offsetof(abi::RenameFcb, new_name)), true, wanted))
    return r.set_al(kFcbFailed);
  const std::vector<Dos::SearchEntry> list = ListDirectory(d, drive, dir);
  const std::filesystem::path root = d.drives().Root(drive);
  const std::string prefix = std::string(1, char('A' + drive)) + ":";
  int renamed = 0;
  uint16_t index = 0;
  FoundEntry e;
  while (MatchFrom(d, drive, list, pattern, f.attribute & 0x16, index, e)) {
    if (e.name == "." || e.name == "..") continue;
    const std::string old_padded = PaddedName(e.name);
    std::string padded = wanted;
    for (size_t k = 0; k < 11; ++k)
      if (padded[k] == '?') padded[k] = old_padded[k];
    // The name kept from the old one may leave blanks inside a part.
    std::string name = FcbFileName(padded), check;
    ResolvedPath from, to;
    EntryAt src, dst;
    if (name.find(' ') != std::string::npos || !NormalizeName(name, false, check) ||
        d.drives().Resolve(prefix + e.name, d.default_drive, false, from) != DosError::None ||
        d.drives().Resolve(prefix + name, d.default_drive, false, to) != DosError::None ||
        (to.exists && to.entry != from.entry) || !EntryBeneath(root, from.entry, src) ||
        !EntryBeneath(root, to.entry, dst) ||
        ::renameat(src.dir.get(), src.name.c_str(), dst.dir.get(), dst.name.c_str()) != 0)
      return r.set_al(kFcbFailed);
    ++renamed;
  }
  r.set_al(renamed ? 0 : kFcbFailed);
}

}  // namespace

void AddFcbSearchServices(ServiceTable& t) {
  t[0x11] = FindFirstFcb;
  t[0x12] = FindNextFcb;
  t[0x13] = DeleteFcb;
  t[0x17] = RenameFcb;
}

}  // namespace pc::dos
