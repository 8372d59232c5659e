// INT 21h disk figures: free space (36h), allocation information (1Bh,
// 1Ch) and drive parameter blocks (1Fh, 32h). A drive is a host directory,
// so the figures are those of a fixed disk with 512-byte sectors as large
// as the host's file system (or the drive's size limit) allows, in at most
// FFFEh clusters.
#include <sys/statvfs.h>

#include <algorithm>
#include <optional>

#include "pc/dos/dos.h"

namespace pc::dos {

namespace {

constexpr uint16_t kSectorBytes = 512;
constexpr uint8_t kFixedDiskMedia = 0xF8;
constexpr uint16_t kReservedSectors = 1;
constexpr uint8_t kFats = 2;
constexpr uint16_t kRootEntries = 512;

struct DriveSpace {
  uint16_t sectors_per_cluster = 8;
  uint16_t free_clusters = 0;
  uint16_t clusters = 0;
};

// The figures of a drive that exists (no critical error is raised here).
DriveSpace SpaceOf(Dos& d, uint8_t drive) {
  DriveSpace s;
  uint64_t free_bytes = 0, total = 0;
  if (const DriveConfig* cfg = d.drives().Config(drive); cfg && cfg->size_limit != 0) {
    // A drive with a size limit: as large as the limit, with clusters small
    // enough that a few kilobytes show.
    total = cfg->size_limit;
    free_bytes = d.drives().FreeBytes(drive).value_or(0);
    s.sectors_per_cluster = 1;
    while (s.sectors_per_cluster < 64 && total / (uint64_t(kSectorBytes) * s.sectors_per_cluster) > 0xFFFE)
      s.sectors_per_cluster = uint16_t(s.sectors_per_cluster * 2);
  } else if (struct statvfs st {}; ::statvfs(d.drives().Root(drive).c_str(), &st) == 0) {
    free_bytes = uint64_t(st.f_bavail) * st.f_frsize;
    total = uint64_t(st.f_blocks) * st.f_frsize;
  }
  if (d.ReadOnlyDrive(drive)) free_bytes = 0;
  const uint64_t cluster = uint64_t(s.sectors_per_cluster) * kSectorBytes;
  s.free_clusters = uint16_t(std::min<uint64_t>(free_bytes / cluster, 0xFFFF));
  s.clusters = uint16_t(std::min<uint64_t>(total / cluster, 0xFFFF));
  return s;
}

// The drive a call names in DL (0 = default, 1 = A:), when it exists and
// can be read.
std::optional<uint8_t> ReadableDrive(Dos& d, Regs& r, uint8_t dl) {
  const uint8_t drive = dl == 0 ? d.default_drive : uint8_t(dl - 1);
  if (!d.drives().Exists(drive) || d.CheckDrive(r, drive, false) != CritOutcome::Proceed) return std::nullopt;
  return drive;
}

// 36h: free space of drive DL (0 = default): AX sectors per cluster, BX free
// clusters, CX bytes per sector, DX total clusters; AX = FFFFh for a bad drive.
void FreeSpace(Dos& d, Regs& r) {
  const std::optional<uint8_t> drive = ReadableDrive(d, r, r.dl());
  if (!drive) {
    r.ax = 0xFFFF;
    return;
  }
  const DriveSpace s = SpaceOf(d, *drive);
  r.ax = s.sectors_per_cluster;
  r.cx = kSectorBytes;
  r.bx = s.free_clusters;
  r.dx = s.clusters;
}

// 1Bh (default drive) and 1Ch (drive DL, 0 = default): allocation
// information: AL sectors per cluster, CX bytes per sector, DX clusters,
// DS:BX at the media byte (F8h, a fixed disk); AL = FFh for a bad drive.
void AllocationInfo(Dos& d, Regs& r) {
  const std::optional<uint8_t> drive = ReadableDrive(d, r, r.ah() == 0x1B ? 0 : r.dl());
  if (!drive) return r.set_al(0xFF);
  const DriveSpace s = SpaceOf(d, *drive);
  r.set_al(uint8_t(s.sectors_per_cluster));
  r.cx = kSectorBytes;
  r.dx = s.clusters;
  r.ds = kKernelSegment;
  r.bx = kMediaByte;
}

// Where the parameter block of `drive` lives: one slot for each of the
// first kDpbSlots drives that exist, in the order of their letters.
std::optional<uint16_t> DpbOffset(Dos& d, uint8_t drive) {
  uint16_t slot = 0;
  for (uint8_t i = 0; i < 26 && slot < kDpbSlots; ++i) {
    if (!d.drives().Exists(i)) continue;
    if (i == drive) return uint16_t(kDpbArea + slot * kDpbBytes);
    ++slot;
  }
  return std::nullopt;
}

// The drive parameter block of a fixed disk with a FAT of 16-bit entries:
// 33 bytes from DOS 4 on, 32 before (the FAT's sectors in one byte).
void WriteDpb(Dos& d, uint8_t drive, uint16_t at, FarPtr next) {
  const DriveSpace s = SpaceOf(d, drive);
  const uint16_t clusters = std::min<uint16_t>(s.clusters, 0xFFFE);
  const uint16_t fat_sectors = uint16_t((uint32_t(clusters + 2) * 2 + kSectorBytes - 1) / kSectorBytes);
  const uint16_t dir_sector = uint16_t(kReservedSectors + kFats * fat_sectors);
  const uint16_t data_sector = uint16_t(dir_sector + kRootEntries * 32 / kSectorBytes);
  uint8_t shift = 0;
  while ((1u << shift) < s.sectors_per_cluster) ++shift;
  std::vector<uint8_t> b(kDpbBytes, 0);
  size_t i = 0;
  const auto byte = [&](uint32_t v) { b[i++] = uint8_t(v); };
  const auto word = [&](uint32_t v) { byte(v), byte(v >> 8); };
  byte(drive);                              // drive (0 = A:)
  byte(drive);                              // unit of its driver
  word(kSectorBytes);
  byte(s.sectors_per_cluster - 1u);         // highest sector in a cluster
  byte(shift);                              // clusters to sectors
  word(kReservedSectors);
  byte(kFats);
  word(kRootEntries);
  word(data_sector);                        // first sector of cluster 2
  word(clusters + 1u);                      // highest cluster
  if (d.config().dos.major >= 4) {
    word(fat_sectors);
  } else {
    byte(std::min<uint16_t>(fat_sectors, 0xFF));
  }
  word(dir_sector);
  word(kBlockDeviceHeader), word(kKernelSegment);  // the device driver
  byte(kFixedDiskMedia);
  byte(0x00);                               // accessed
  word(next.offset), word(next.segment);
  word(2);                                  // where a search for a free cluster starts
  word(s.free_clusters);
  d.mem().WriteBytes(FarPtr{kKernelSegment, at}, b);
}

// 1Fh (default drive) and 32h (drive DL, 0 = default): DS:BX at the drive's
// parameter block, AL 00h; AL FFh for a drive that does not exist (or
// cannot be read, or has no block).
void DriveParameters(Dos& d, Regs& r) {
  const std::optional<uint8_t> drive = ReadableDrive(d, r, r.ah() == 0x1F ? 0 : r.dl());
  const std::optional<uint16_t> at = drive ? DpbOffset(d, *drive) : std::nullopt;
  if (!at) return r.set_al(0xFF);
  const FarPtr here{kKernelSegment, *at};
  WriteDpb(d, *drive, *at, d.mem().ReadFar(here.Plus(d.config().dos.major >= 4 ? 0x19 : 0x18)));
  r.set_al(0);
  r.ds = kKernelSegment;
  r.bx = *at;
}

}  // namespace

void WriteDriveParameterBlocks(Dos& d) {
  FarPtr next{0xFFFF, 0xFFFF};
  std::vector<std::pair<uint8_t, uint16_t>> blocks;
  for (uint8_t i = 0; i < 26; ++i)
    if (const std::optional<uint16_t> at = DpbOffset(d, i)) blocks.emplace_back(i, *at);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    WriteDpb(d, it->first, it->second, next);
    next = FarPtr{kKernelSegment, it->second};
  }
  d.mem().WriteFar(FarPtr{kKernelSegment, uint16_t(kListOfLists + abi::lol::kFirstDpb)}, next);
}

void AddDiskServices(ServiceTable& t) {
  t[0x1B] = AllocationInfo;
  t[0x1C] = AllocationInfo;
  t[0x1F] = DriveParameters;
  t[0x32] = DriveParameters;
  t[0x36] = FreeSpace;
}

}  // namespace pc::dos
