// lzh: LZH archives on the host.
//   lzh a [--time YYYY-MM-DDTHH:MM:SS] ARCHIVE FILE...   create
//   lzh l ARCHIVE                                       list
//   lzh t ARCHIVE                                       test every member
//   lzh x [--overwrite] ARCHIVE [FOLDER]                extract
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "helpkit/archive.h"
#include "helpkit/member_name.h"
#include "host/lzh_files.h"

namespace {

using helpkit::ArchiveReader;
using helpkit::Member;

constexpr const char* kUsage =
    "usage: lzh a [--time YYYY-MM-DDTHH:MM:SS] ARCHIVE FILE...   create an archive\n"
    "       lzh l ARCHIVE                                       list its members\n"
    "       lzh t ARCHIVE                                       test every member's CRC\n"
    "       lzh x [--overwrite] ARCHIVE [FOLDER]                extract (default: .)\n"
    "Members are level-0, packed with -lh1- or stored when packing does not help.\n"
    "An executable ARCHIVE is read from the end of its load module on.\n"
    "Member names with a drive, a root, '..' or a device name are refused.\n";

// The default is the earliest DOS date: 0x21 is year 0 (1980), month 1, day 1, at midnight.
struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0x21;
};

// Packs a time, as local time, into the two DOS words. Times before 1980 cannot be expressed and
// become the default stamp.
DosStamp ToDos(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return {};
  DosStamp s;
  // Seconds are kept in steps of two. 12:30:45 gives 12 << 11 | 30 << 5 | 22 = 0x63D6, which reads
  // back as 12:30:44.
  s.time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  // The year counts from 1980 and tm_mon from 0: 5 March 2024 gives 44 << 9 | 3 << 5 | 5 = 0x5865.
  s.date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  return s;
}

std::time_t FromDos(uint16_t date, uint16_t time) {
  std::tm tm{};
  tm.tm_year = ((date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = (time >> 11) & 0x1F;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  // -1 lets mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool ParseStamp(const std::string& text, std::time_t& out) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6)
    return false;
  // The DOS year field has seven bits, so 1980 + 127 = 2107 is the last year it holds.
  if (tm.tm_year < 1980 || tm.tm_year > 2107) return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  out = std::mktime(&tm);
  return out != std::time_t(-1);
}

// Turns a host path into a member name: "././docs/a.txt" becomes "docs\a.txt".
std::string DosName(const std::string& path) {
  std::string n = path;
  while (n.rfind("./", 0) == 0) n.erase(0, 2);
  for (char& c : n)
    if (c == '/') c = '\\';
  return n;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the stream's state.
  // A failed open shows there too.
  f.close();
  return bool(f);
}

// Builds the whole archive in memory and writes it at the end, so an unreadable file or a refused
// name stops the run before the archive path is touched. Returns 2 for a wrong command line and 1
// for a failure with a file.
int Create(const std::vector<std::string>& args) {
  size_t i = 0;
  std::time_t fixed = 0;
  bool have_fixed = false;
  if (i < args.size() && args[i] == "--time") {
    if (i + 1 >= args.size() || !ParseStamp(args[i + 1], fixed)) {
      std::fprintf(stderr, "lzh: --time wants YYYY-MM-DDTHH:MM:SS (1980-2107)\n");
      return 2;
    }
    have_fixed = true;
    i += 2;
  }
  // Wants the archive and at least one file. The subtraction cannot wrap, because i advances by 2
  // only after both arguments were found.
  if (args.size() - i < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string archive_path = args[i++];
  std::vector<uint8_t> archive;
  for (; i < args.size(); ++i) {
    std::string error;
    auto data = host::lzh::ReadWholeFile(args[i], error);
    if (!data) {
      std::fprintf(stderr, "lzh: %s\n", error.c_str());
      return 1;
    }
    struct stat st {};
    ::stat(args[i].c_str(), &st);
    // With --time every member gets the same stamp, otherwise each gets its file's modification
    // time.
    const DosStamp stamp = ToDos(have_fixed ? fixed : st.st_mtime);
    helpkit::MemberInput in;
    in.name = DosName(args[i]);
    in.data = std::move(*data);
    in.dos_time = stamp.time;
    in.dos_date = stamp.date;
    // Extraction puts member names through the same check, so a name it would refuse is not packed
    // in the first place.
    if (!helpkit::SafeMemberPath(in.name)) {
      std::fprintf(stderr, "lzh: %s: not a name an archive can hold (drive, root, '..' or device)\n",
                   args[i].c_str());
      return 1;
    }
    if (!helpkit::AddMember(archive, in)) {
      std::fprintf(stderr, "lzh: %s: name too long for a member header\n", args[i].c_str());
      return 1;
    }
  }
  helpkit::FinishArchive(archive);
  if (!WriteFile(archive_path, archive)) {
    std::fprintf(stderr, "lzh: %s: %s\n", archive_path.c_str(), std::strerror(errno));
    std::remove(archive_path.c_str());
    return 1;
  }
  return 0;
}

// Loads the archive part of a file.
bool Load(const std::string& path, std::vector<uint8_t>& file, size_t& start) {
  std::string error;
  auto data = host::lzh::ReadWholeFile(path, error);
  if (!data) {
    std::fprintf(stderr, "lzh: %s\n", error.c_str());
    return false;
  }
  file = std::move(*data);
  start = helpkit::ArchiveStart(file);
  return true;
}

// Turns the reader's final status into an exit code, and is called once Next has returned false:
// that happens at a proper end as well as at an error, and only the status tells them apart.
int ReportEnd(const ArchiveReader& r) {
  if (r.status() == helpkit::ArchiveStatus::Ok) return 0;
  if (r.status() == helpkit::ArchiveStatus::UnknownMethod)
    std::fprintf(stderr, "lzh: %s %s\n", helpkit::StatusText(r.status()),
                 helpkit::PrintableName(r.method_text()).c_str());
  else
    std::fprintf(stderr, "lzh: %s\n", helpkit::StatusText(r.status()));
  return 1;
}

int List(const std::string& path) {
  std::vector<uint8_t> file;
  size_t start = 0;
  if (!Load(path, file, start)) return 1;
  // The span points into file, which must stay alive and unchanged while the reader is in use.
  const std::span<const uint8_t> archive(file.data() + start, file.size() - start);
  ArchiveReader r(archive);
  Member m;
  std::printf("%-24s %10s %10s %s  %-10s %s\n", "name", "original", "packed", "method", "date", "time");
  // Members ahead of a damaged place are still listed; the error follows from ReportEnd.
  while (r.Next(m)) {
    const auto& h = m.header;
    // The date and time bits are printed as stored, without FromDos, so neither the time zone nor
    // mktime's normalizing alters them.
    std::printf("%-24s %10u %10u %s  %04u-%02u-%02u %02u:%02u:%02u\n",
                helpkit::PrintableName(h.name).c_str(), h.original_size, h.packed_size,
                helpkit::MethodText(h.method), 1980 + ((h.dos_date >> 9) & 0x7F), (h.dos_date >> 5) & 0x0F,
                h.dos_date & 0x1F, (h.dos_time >> 11) & 0x1F, (h.dos_time >> 5) & 0x3F, (h.dos_time & 0x1F) * 2);
  }
  return ReportEnd(r);
}

// A null target means test only. A member that fails is counted and the loop goes on, so one bad
// member does not hide the others.
int TestOrExtract(const std::string& path, const std::string* target, bool overwrite) {
  std::vector<uint8_t> file;
  size_t start = 0;
  if (!Load(path, file, start)) return 1;
  const std::span<const uint8_t> archive(file.data() + start, file.size() - start);
  ArchiveReader r(archive);
  Member m;
  int failures = 0;
  std::vector<uint8_t> data;
  while (r.Next(m)) {
    const std::string shown = helpkit::PrintableName(m.header.name);
    // Unpacking comes before any writing, so a member with damaged data or a wrong CRC creates no
    // file.
    const auto result = helpkit::Unpack(archive, m, data);
    if (result != helpkit::UnpackResult::Ok) {
      std::fprintf(stderr, "lzh: %s: %s\n", shown.c_str(),
                   result == helpkit::UnpackResult::CrcMismatch ? "CRC error" : "packed data is damaged");
      ++failures;
      continue;
    }
    if (!target) {
      std::printf("%s: ok\n", shown.c_str());
      continue;
    }
    const auto parts = helpkit::SafeMemberPath(m.header.name);
    if (!parts) {
      std::fprintf(stderr, "lzh: %s: refused (a drive, a root, '..' or a device name)\n", shown.c_str());
      ++failures;
      continue;
    }
    std::string error;
    switch (host::lzh::WriteInside(*target, *parts, data, FromDos(m.header.dos_date, m.header.dos_time),
                                   overwrite, error)) {
      case host::lzh::WriteResult::Written: std::printf("%s\n", shown.c_str()); break;
      // A file that was kept is reported but not counted as a failure, so the exit code can still
      // be 0.
      case host::lzh::WriteResult::Exists:
        std::fprintf(stderr, "lzh: %s: exists, kept (use --overwrite)\n", shown.c_str());
        break;
      case host::lzh::WriteResult::Failed:
        std::fprintf(stderr, "lzh: %s\n", error.c_str());
        ++failures;
        break;
    }
  }
  // Called before the result is combined, so that the reader's error is printed even when members
  // have failed already.
  const int end = ReportEnd(r);
  return failures || end ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string cmd = args[0];
  args.erase(args.begin());
  if (cmd == "--help" || cmd == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cmd == "--version") {
    std::puts("lzh 1.0");
    return 0;
  }
  // Create checks its own arguments. The other commands are matched together with their argument
  // count, and a wrong count falls through to the usage text and exit code 2.
  if (cmd == "a") return Create(args);
  if (cmd == "l" && args.size() == 1) return List(args[0]);
  if (cmd == "t" && args.size() == 1) return TestOrExtract(args[0], nullptr, false);
  if (cmd == "x") {
    bool overwrite = false;
    // The option is recognized only directly after x; anywhere else it counts as an archive or
    // folder name.
    if (!args.empty() && args[0] == "--overwrite") {
      overwrite = true;
      args.erase(args.begin());
    }
    if (args.size() == 1 || args.size() == 2) {
      const std::string target = args.size() == 2 ? args[1] : ".";
      return TestOrExtract(args[0], &target, overwrite);
    }
  }
  std::fputs(kUsage, stderr);
  return 2;
}
